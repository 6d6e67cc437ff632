#pragma once
// Starts another program of the suite as a separate process: shared by Belvane and harlune.

#include <string>
#include <vector>

// Folder of the running executable; empty when it cannot be told.
std::string ExecutableDir();

// Full path of the executable name: in besideDir first, then in the folders
// of searchPath (colon-separated, like PATH). Empty when found in neither.
std::string FindProgram(const std::string& name, const std::string& besideDir,
                        const std::string& searchPath);

// Starts program with args, without a shell and without waiting for it; the
// child is reaped in the background. On failure sets error to the reason.
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  std::string& error);
