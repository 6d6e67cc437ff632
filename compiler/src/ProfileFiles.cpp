#include "compiler/ProfileFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "compiler/Cp1251.h"

namespace fs = std::filesystem;

namespace {

FileId IdOf(const struct stat& st) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

int NotRegularError(const struct stat& st) {
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

int cmpl_ReadFile(const std::string& path, std::string& bytes, FileId* id) {
    bytes.clear();
    // Look before opening: opening a device or FIFO can block or have effects of its own.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return errno;
    }
    if (!S_ISREG(st.st_mode)) {
        return NotRegularError(st);
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    if (fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = NotRegularError(st);
    } else if (static_cast<uint64_t>(st.st_size) > CMPL_MAX_FILE_BYTES) {
        error = EFBIG;
    }
    size_t used = 0;
    if (error == 0) {
        // The file may change while it is read: read to its end, within the bound.
        bytes.resize(static_cast<size_t>(st.st_size) + 1);
        for (;;) {
            if (used == bytes.size()) {
                if (used > CMPL_MAX_FILE_BYTES) {
                    error = EFBIG;
                    break;
                }
                bytes.resize(std::min(bytes.size() * 2, CMPL_MAX_FILE_BYTES + 1));
            }
            const ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = errno;
                break;
            }
            if (n == 0) {
                break;
            }
            used += static_cast<size_t>(n);
        }
    }
    close(fd);
    if (error != 0) {
        bytes.clear();
        return error;
    }
    bytes.resize(used);
    if (id) {
        *id = IdOf(st);
    }
    return 0;
}

std::optional<FileId> cmpl_FileIdOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return IdOf(st);
}

std::string cmpl_CompiledPath(const std::string& profilePath) {
    const size_t slash = profilePath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = profilePath.rfind('.');
    if (dot != std::string::npos && dot >= nameStart) {
        return profilePath.substr(0, dot) + ".evc";
    }
    return profilePath + ".evc";
}

std::string cmpl_FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string cmpl_FolderOf(const std::string& path) {
    std::error_code error;
    if (path.empty()) {
        const fs::path current = fs::current_path(error);
        return error ? std::string(".") : current.string();
    }
    const fs::path absolute = fs::absolute(fs::path(path), error);
    if (error) {
        return fs::path(path).parent_path().string();
    }
    return absolute.lexically_normal().parent_path().string();
}

std::string cmpl_PathText(std::string_view path) {
    return IsValidUtf8(path) ? Utf8ToCp1251(path) : std::string(path);
}

std::string cmpl_ResolveInclude(const std::string& folder, std::string_view name) {
    std::string separated(name);
    std::replace(separated.begin(), separated.end(), '\\', '/');
    const fs::path file(separated);
    if (file.is_absolute()) {
        return file.lexically_normal().string();
    }
    return (fs::path(folder) / file).lexically_normal().string();
}

std::string cmpl_EditorText(std::string_view bytes) {
    return cmpl_EditorText(std::string(bytes));
}

namespace {

// Keeps the bytes the editor keeps, in place; kept(i) for each one kept and for the end.
template <typename Kept>
size_t KeepEditorBytes(std::string& bytes, Kept kept) {
    // A lone CR ends a line as CR LF does, so names on either side never join.
    size_t n = 0;
    size_t i = 0;
    for (; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0) {
            break;
        }
        if (b == '\r') {
            if (i + 1 == bytes.size() || bytes[i + 1] != '\n') {
                kept(i);
                bytes[n++] = '\n';
            }
        } else if (b >= 32 || b == '\t' || b == '\n') {
            kept(i);
            bytes[n++] = bytes[i];
        }
    }
    kept(i);
    return n;
}

}  // namespace

namespace {

// Past the 16-byte blocks from i on whose bytes are all kept as they are (no
// control byte but tab and LF), which are nearly all of a profile; a block with
// another is left to the byte by byte walk.
size_t PlainRunEnd(const char* bytes, size_t size, size_t i) {
#ifdef __SSE2__
    const __m128i limit = _mm_set1_epi8(31);
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 16 <= size) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // A byte is at most 31 when max(byte, 31) is 31.
        const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, limit), limit);
        const __m128i kept = _mm_or_si128(_mm_cmpeq_epi8(block, tab), _mm_cmpeq_epi8(block, lf));
        if (_mm_movemask_epi8(_mm_andnot_si128(kept, control)) != 0) {
            break;
        }
        i += 16;
    }
#else
    (void)bytes;
    (void)size;
#endif
    return i;
}

}  // namespace

std::string cmpl_EditorText(std::string&& bytes) {
    // Bytes kept as they are: all but NUL, CR and the other controls but tab and LF.
    static constexpr std::array<bool, 256> kPlain = [] {
        std::array<bool, 256> plain{};
        for (unsigned b = 0; b < 256; ++b) {
            plain[b] = b >= 32 || b == '\t' || b == '\n';
        }
        return plain;
    }();
    const size_t size = bytes.size();
    size_t kept = 0;
    size_t i = 0;
    while (i < size) {
        size_t j = PlainRunEnd(bytes.data(), size, i);
        while (j < size && kPlain[static_cast<unsigned char>(bytes[j])]) {
            ++j;
        }
        if (kept != i) {
            std::memmove(bytes.data() + kept, bytes.data() + i, j - i);
        }
        kept += j - i;
        if (j == size || bytes[j] == '\0') {
            break;
        }
        // A lone CR ends a line as CR LF does, so names on either side never join.
        if (bytes[j] == '\r' && (j + 1 == size || bytes[j + 1] != '\n')) {
            bytes[kept++] = '\n';
        }
        i = j + 1;
    }
    bytes.resize(kept);
    return std::move(bytes);
}

std::string cmpl_EditorText(std::string_view bytes, std::vector<int32_t>& sourceOffsets) {
    std::string text(bytes);
    sourceOffsets.clear();
    text.resize(KeepEditorBytes(text, [&](size_t i) { sourceOffsets.push_back(static_cast<int32_t>(i)); }));
    return text;
}
