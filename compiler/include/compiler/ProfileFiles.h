#pragma once
// Profile files on disk: reading them safely, telling two paths of one file
// apart, and the paths a compile derives (the compiled profile, included files).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Largest file a compile reads: far above any profile (the editor holds 256 KiB).
inline constexpr size_t CMPL_MAX_FILE_BYTES = 16u << 20;

// Identity of a file on disk, so that two paths of one file compare equal.
struct FileId {
    uint64_t nDevice = 0;
    uint64_t nInode = 0;
    bool operator==(const FileId&) const = default;
};

// Reads a whole regular file into bytes. Returns 0, or an errno value: the open's
// own, EISDIR or EINVAL for what is not a regular file (a FIFO or device could
// block or never end), EFBIG above CMPL_MAX_FILE_BYTES, or the read's own.
int cmpl_ReadFile(const std::string& path, std::string& bytes, FileId* id = nullptr);

// The identity of the file at path, if it exists.
std::optional<FileId> cmpl_FileIdOf(const std::string& path);

// The compiled profile's path: the profile's folder and base name with the
// extension ".evc" (dev.ev -> dev.evc, dev -> dev.evc).
std::string cmpl_CompiledPath(const std::string& profilePath);

// The name and extension of a path, without its folder.
std::string cmpl_FileNameOf(const std::string& path);

// A path as a message text shows it: a UTF-8 path in code page 1251 (a character
// the code page lacks becomes '?'); a path that is not UTF-8 is taken as code page
// 1251 already.
std::string cmpl_PathText(std::string_view path);

// The absolute folder of a path; the current directory for an empty path.
std::string cmpl_FolderOf(const std::string& path);

// The full path of an included file: name itself when absolute, else name within
// folder; "." and ".." are resolved by name, as the user reads the path, and a backslash
// separates folders as '/' does (profiles written on Windows).
std::string cmpl_ResolveInclude(const std::string& folder, std::string_view name);

// The text the editor holds for a file's bytes: the text ends at the first NUL,
// CR LF and a lone CR become LF, and every other byte from 1 to 31 but tab is
// dropped.
std::string cmpl_EditorText(std::string_view bytes);
// The same, made in the bytes' own storage.
std::string cmpl_EditorText(std::string&& bytes);
// The same, with the offset in bytes that each byte of the text came from, and one
// more entry: the offset just past the last byte read (a value's rebuild keeps the
// file's own line ends).
std::string cmpl_EditorText(std::string_view bytes, std::vector<int32_t>& sourceOffsets);
