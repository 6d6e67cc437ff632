#pragma once
// Advice for a user whose serial port could not be opened.

namespace kestova {

// A sentence on what to check, for the errno of a failed OpenPort.
const char* OpenHint(int error);

}  // namespace kestova
