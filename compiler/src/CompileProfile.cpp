#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "Texts.h"
#include "compiler/Compile.h"

namespace {

// True when writing path would overwrite the profile itself (someone compiles a
// .evc, or the two names are links to one file).
bool IsProfileItself(const std::string& path, const std::string& profilePath) {
    if (path == profilePath) {
        return true;
    }
    const std::optional<FileId> profile = cmpl_FileIdOf(profilePath);
    struct stat st {};
    // lstat: a symbolic link at the output path is replaced, not written through.
    return profile && lstat(path.c_str(), &st) == 0 &&
           *profile == FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

bool WriteAll(int fd, iovec* parts, int count) {
    while (count > 0) {
        const ssize_t n = writev(fd, parts, count);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        auto left = static_cast<size_t>(n);
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return true;
}

// A new file beside path, opened for writing: the name is free when created, so
// nothing planted there (a symbolic link) is written through.
int CreateTemporaryBeside(const std::string& path, std::string& temporary) {
    static std::mt19937_64 random(std::random_device{}() ^ static_cast<uint64_t>(getpid()));
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
        temporary = folder + "." + name + suffix;
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Writes the title, its zero byte and the code image into a temporary file beside
// path and renames it into place, so that a reader never sees half a file. A file
// that could not be written completely is removed.
bool WriteCompiledFile(const std::string& path, const std::string& title, const CodeBuffer& code) {
    std::string temporary;
    const int fd = CreateTemporaryBeside(path, temporary);
    if (fd < 0) {
        return false;
    }
    iovec parts[2] = {{const_cast<char*>(title.c_str()), title.size() + 1},
                      {const_cast<uint8_t*>(code.data()), code.size()}};
    bool written = WriteAll(fd, parts, code.empty() ? 1 : 2);
    if (close(fd) != 0) {
        written = false;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
    }
    if (!written) {
        unlink(temporary.c_str());
    }
    return written;
}

}  // namespace

CompileResult cmpl_CompileText(std::string_view text, const std::string& profilePath,
                               const CompileOptions& options) {
    CompileResult result;
    result.messages.Add(std::string(texts::kSeparator), -1, -1, profilePath);
    // Room the image rarely outgrows, so that it is not copied as it grows; only
    // what is written is touched.
    result.code.reserve(std::min(CMPL_MAX_CODE_BYTES, 4 * text.size() + 4096));
    result.settings = options.settings;
    CompileContext context = cmpl_MakeContext(profilePath);
    context.fnReadFile = options.fnReadFile;
    if (!options.strIncludeFolder.empty()) {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::absolute(options.strIncludeFolder, error);
        context.strBaseFolder = (error ? std::filesystem::path(options.strIncludeFolder) : folder)
                                    .lexically_normal()
                                    .string();
    }

    result.messages.Add(std::string(texts::kStageStringToTags));
    cmpl_StringToTags(text, result.tags);
    result.messages.Add(std::string(texts::kStageCompile));
    result.bOk = cmpl_Compile(text, profilePath, &result.macros, &result.references, result.groups,
                              result.arrCompiledFiles, result.messages, result.settings, result.tags,
                              result.code, &context);
    return result;
}

void cmpl_RemoveCompiledProfile(const std::string& profilePath) {
    if (profilePath.empty()) {
        return;
    }
    const std::string outputPath = cmpl_CompiledPath(profilePath);
    if (!IsProfileItself(outputPath, profilePath)) {
        unlink(outputPath.c_str());
    }
}

bool cmpl_WriteCompiledProfile(const std::string& profilePath, CompileResult& result) {
    if (!result.bOk) {
        return false;
    }
    if (profilePath.empty()) {
        result.messages.Add(std::string(texts::kSaveFirst));
        return false;
    }
    const std::string outputPath = cmpl_CompiledPath(profilePath);
    if (IsProfileItself(outputPath, profilePath) ||
        !WriteCompiledFile(outputPath, result.settings.strTitle, result.code)) {
        result.messages.Add(std::string(texts::kOutputFailed));
        return false;
    }
    result.messages.Add(FormatText(texts::kCompiled, {cmpl_PathText(cmpl_FileNameOf(outputPath)),
                                                      std::to_string(result.code.size())}));
    return true;
}
