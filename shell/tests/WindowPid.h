#pragma once
// Which process a window on the test's display belongs to.

#include <sys/types.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The window's _NET_WM_PID; -1 when it has none.
inline pid_t WindowPid(Display* pDisplay, Window window)
{
    const Atom netPid = XInternAtom(pDisplay, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* pData = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(pDisplay, window, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &rest,
                           &pData) == Success &&
        pData) {
        if (count == 1 && format == 32) {
            pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(pData));
        }
        XFree(pData);
    }
    return pid;
}
