// The bundled example profile family compiles cleanly to its golden image.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "compiler/Cp1251.h"

namespace {

// All three files are checked for encoding and copied; device.ev is the profile compiled.
const std::vector<std::string> kExampleFiles = {"device.ev", "common.ev", "sounds.ev"};

// Compares with a golden file; a mismatch leaves NAME.new beside it to review.
void ExpectGolden(const std::string& name, const std::string& actual) {
    // On a mismatch, NAME.new is written beside the golden file and the failure does not stop the
    // test, so both golden files are always compared.
    const std::string path = std::string(GOLDEN_DIR) + "/" + name;
    if (test::ReadBytes(path) != actual) {
        std::ofstream(path + ".new", std::ios::binary) << actual;
        ADD_FAILURE() << name << " differs; the new output is in " << path << ".new";
    }
}

TEST(Example, FilesAreCodePage1251WithCrLf) {
    for (const std::string& name : kExampleFiles) {
        SCOPED_TRACE(name);
        const std::string bytes = test::ReadBytes(std::string(EXAMPLES_DIR) + "/" + name);
        ASSERT_FALSE(bytes.empty());
        // A file of only ASCII bytes is valid UTF-8 and would fail here, so each file must contain
        // some code page 1251 text.
        EXPECT_FALSE(IsValidUtf8(bytes)) << "Cyrillic text should be code page 1251";
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Every LF must follow a CR, and the file must end with CR LF.
            if (bytes[i] == '\n') {
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare LF at " << i;
            }
        }
        EXPECT_TRUE(bytes.ends_with("\r\n"));
    }
}

TEST(Example, CompilesCleanlyToTheGoldenImage) {
    test::TempDir dir;
    for (const std::string& name : kExampleFiles) {
        // The copies keep the written device.evc inside the temporary folder.
        std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/" + name, dir / name);
    }
    // This compile uses the text as cmpl_EditorText gives it; the second compile below uses the
    // raw bytes.
    const std::string text = cmpl_EditorText(test::ReadBytes(dir / "device.ev"));
    const std::string profile = dir / "device.ev";
    CompileResult compiled = cmpl_CompileText(text, profile);
    ASSERT_TRUE(cmpl_WriteCompiledProfile(profile, compiled))
        << ::testing::PrintToString(test::Diagnostics(compiled.messages));
    const MessageList& messages = compiled.messages;
    const CodeBuffer& code = compiled.code;
    EXPECT_EQ(test::Diagnostics(messages), std::vector<std::string>());
    // There must be four groups, each with a description and with macros of its own.
    EXPECT_EQ(compiled.groups.size(), 4u);
    for (const GroupRecord& group : compiled.groups) {
        EXPECT_NE(group.strDescription, "") << Cp1251ToUtf8(group.strName);
        EXPECT_TRUE(compiled.macros.HasGroupMacros(group.strName)) << Cp1251ToUtf8(group.strName);
    }

    std::string messageLines;
    for (const std::string& line : test::AllMessages(messages)) {
        messageLines += line + "\n";
    }
    ExpectGolden("device.messages.txt", messageLines);
    ExpectGolden("device.evc.hex", test::Hex(test::ReadBytes(dir / "device.evc")) + "\n");

    // The file as it is on disk, CR LF included, gives the same image.
    CompileResult fromDisk = cmpl_CompileText(test::ReadBytes(profile), profile);
    ASSERT_TRUE(cmpl_WriteCompiledProfile(profile, fromDisk));
    EXPECT_EQ(fromDisk.code, code);
}

}  // namespace
