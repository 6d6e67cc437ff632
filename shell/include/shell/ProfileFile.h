#pragma once
// Profile files on disk: byte-exact reading, CR LF writing through a temporary file, and the open checks.

#include <string>
#include <string_view>

// Why a file operation failed; strDetail is the system's reason.
struct FileError {
    bool bReadOnly = false;
    std::string strDetail;
};

// Reads the whole file, byte for byte.
bool ReadProfileFile(const std::string& path, std::string& bytes, FileError& error);

// Writes bytes to a temporary file beside path and renames it over path, keeping the old file's
// permissions; on failure the old file is left whole and the temporary file removed.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, FileError& error);

// The editor's text as written to disk: every LF not already preceded by CR becomes CR LF.
std::string ToDiskText(std::string_view text);

std::string RemoveCarriageReturns(std::string_view text);

// Whether a file's bytes can be shown in the code editor without loss.
enum ProfileFit {
    PROFILE_FITS,
    PROFILE_TOO_LONG,
    PROFILE_HOLDS_NUL,
};

ProfileFit CheckProfileFits(std::string_view bytes);
