/*
 * Maps an errno value from opening a serial port to a one-line hint for the user, grouping codes
 * by cause: permission, missing device, busy port or a path that is not a serial device; any other
 * code gets a general hint.
 */
#include "programmer/OpenHint.h"

#include <cerrno>

namespace kestova {

const char* OpenHint(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "Hint: your user may not use serial ports; add it to the dialout group "
               "(sudo usermod -aG dialout $USER), then log in again.";
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "Hint: check the port name; USB adapters appear as /dev/ttyUSB0 or "
               "/dev/ttyACM0, with stable names under /dev/serial/by-id/.";
    case EBUSY:
        return "Hint: another program is using the port; close it and try again.";
    case ENOTTY:
    case EISDIR:
        return "Hint: name a serial device, such as /dev/ttyUSB0 or one under /dev/serial/by-id/.";
    default:
        return "Hint: check that the adapter is plugged in and that the port name is right.";
    }
}

}  // namespace kestova
