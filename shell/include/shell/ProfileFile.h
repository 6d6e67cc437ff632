#pragma once
// Profile files on disk: byte-exact reading, CR LF writing through a temporary file, and the open checks.

#include <string>
#include <string_view>

// Why a file operation failed; strDetail is the system's reason.
struct FileError {
    bool bReadOnly = false;
    // The file is larger than the reader's limit; nothing was read.
    bool bTooLong = false;
    std::string strDetail;
};

// Largest profile file read at all: the editor's limit with a CR before every LF, and room to spare.
inline constexpr long long PROFILE_MAX_FILE_BYTES = 4LL * 262144;

// Reads the whole file, byte for byte. Only a regular file of at most nMaxBytes is read: a pipe,
// a device or a folder is refused before anything is read or waited on.
bool ReadProfileFile(const std::string& path, std::string& bytes, FileError& error,
                     long long nMaxBytes = PROFILE_MAX_FILE_BYTES);

// Writes bytes to a temporary file beside path and renames it over path, keeping the old file's
// permissions; on failure the old file is left whole and the temporary file removed. When no
// temporary file can be made in the folder but the file itself is writable, the file is rewritten
// in place, after its new size has been reserved on the disk.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileError& error);

// The editor's text as written to disk: every LF not already preceded by CR becomes CR LF.
std::string ToDiskText(std::string_view text);

// Whether a file's bytes can be shown in the code editor without loss.
enum ProfileFit {
    PROFILE_FITS,
    PROFILE_TOO_LONG,
    PROFILE_HOLDS_NUL,
};

ProfileFit CheckProfileFits(std::string_view bytes);
