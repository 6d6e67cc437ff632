// A real editor's client: Debian's Neovim, headless, against the real belvane-lsp.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "compiler/Cp1251.h"

namespace {

namespace fs = std::filesystem;

// Writes UTF-8 test text as a profile on disk: code page 1251, CR LF.
void WriteProfile(const fs::path& path, std::string_view utf8) {
    // Converts to code page 1251 first, then puts CR before each LF, giving CR LF line ends.
    std::string bytes;
    for (const char c : Utf8ToCp1251(utf8)) {
        if (c == '\n') {
            bytes += '\r';
        }
        bytes += c;
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Neovim, ShowsDiagnosticHoverAndDefinition) {
    // mkdtemp fills in the X's in place, so pattern then names the new folder.
    std::string pattern = (fs::temp_directory_path() / "belvane-nvim-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    // Neovim gets empty folders of its own and no user configuration.
    for (const char* folder : {"home", "config", "data", "state", "cache", "work"}) {
        fs::create_directories(root / folder);
    }
    // The Cyrillic name makes the expected hover link show percent-encoded UTF-8.
    const fs::path profile = root / "work" / "профиль.ev";
    WriteProfile(profile,
                 "/*! Громкость <b>звонка</b> */\n"
                 "ГРОМКОСТЬ { 5 }\n"
                 "#F \"звуки.ev\"\n"
                 "##V 1 #S 0 ГРОМКОСТЬ ЗВУК ПРОЧЕЕ #.\n");
    WriteProfile(root / "work" / "звуки.ev", "ЗВУК { 7 }\n");

    const std::string r = root.string();
    // env removes NVIM and NVIM_LISTEN_ADDRESS from the child's environment. timeout stops Neovim
    // after 30 seconds and kills it 2 seconds later, within RunChild's 40. The script runs before
    // -c, so cquit exits with 4 only if the script returned without ending Neovim.
    const ChildResult run = RunChild(
        "/usr/bin/env",
        {"-u", "NVIM", "-u", "NVIM_LISTEN_ADDRESS", "HOME=" + r + "/home", "XDG_CONFIG_HOME=" + r + "/config",
         "XDG_DATA_HOME=" + r + "/data", "XDG_STATE_HOME=" + r + "/state", "XDG_CACHE_HOME=" + r + "/cache",
         "NVIM_LOG_FILE=" + r + "/cache/nvim.log", "BELVANE_LSP=" BELVANE_LSP, "PROFILE=" + profile.string(),
         "timeout", "-k", "2", "30", "nvim", "--headless", "-u", "NONE", "-i", "NONE", "-n", "-S",
         NEOVIM_SCRIPT, "-c", "cquit 4"},
        std::chrono::seconds(40));

    // Columns are Neovim's byte columns of its UTF-8 buffer.
    const std::string expected =
        "diagnostic 3:39-3:51 Ошибка: 'ПРОЧЕЕ': макрос или ссылка не определена.\n"
        "hover Макрос **ГРОМКОСТЬ**|| Громкость \\<b\\>звонка\\<\\/b\\> ||Определён в файле: "
        "[профиль\\.ev](file://" + r + "/work/%D0%BF%D1%80%D0%BE%D1%84%D0%B8%D0%BB%D1%8C.ev) (текущий файл)||"
        "Определение макроса:|```|{ 5 }|```\n"
        "definition " + r + "/work/звуки.ev 0:0\n"
        "server exit 0\n";
    // For the diagnostic, ПРОЧЕЕ starts after 39 bytes: 11 ASCII bytes, then nine and four
    // two-byte letters and two spaces. Its six letters take 12 bytes, hence 3:39-3:51.
    EXPECT_EQ(run.nExitCode, 0) << run.strErr << "\nserver log:\n" << ReadText(root / "cache" / "nvim" / "lsp.log");
    EXPECT_EQ(run.strOut, expected) << run.strErr << "\nserver log:\n" << ReadText(root / "cache" / "nvim" / "lsp.log");
    // Nothing written beside the profile.
    EXPECT_FALSE(fs::exists(root / "work" / "профиль.evc"));

    std::error_code error;
    // The error_code form does not throw, so a failed cleanup cannot fail the test.
    fs::remove_all(root, error);
}

}  // namespace
