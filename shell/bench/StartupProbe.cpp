// startup_probe: starts a program and tells how many seconds after its start its first window
// whose name begins with NAME was mapped and, with --line TEXT, when it wrote a line holding TEXT
// to its standard error. Then the program (its whole process group) is killed.
//
//   startup_probe [--line TEXT] [--timeout SECONDS] NAME PROGRAM [ARGS...]
//
// Prints "window S" and, with --line, "line S" (S in seconds, or "timeout"). Waiting on the X
// server's map events and on a pipe costs nothing while the program starts, unlike polling.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>

namespace {

double Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string WindowName(Display* pDisplay, Window window)
{
    const Atom netName = XInternAtom(pDisplay, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(pDisplay, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* pData = nullptr;
    std::string name;
    if (XGetWindowProperty(pDisplay, window, netName, 0, 1024, False, utf8, &type, &format, &count, &rest,
                           &pData) == Success &&
        pData) {
        name.assign(reinterpret_cast<const char*>(pData), count);
        XFree(pData);
    }
    if (name.empty()) {
        char* pName = nullptr;
        if (XFetchName(pDisplay, window, &pName) && pName) {
            name = pName;
            XFree(pName);
        }
    }
    return name;
}

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;  // a window may be gone before its name is read
}

void Print(const char* what, std::optional<double> seconds)
{
    if (seconds) {
        std::printf("%s %.3f\n", what, *seconds);
    } else {
        std::printf("%s timeout\n", what);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::string line;
    double timeout = 20.0;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::strcmp(argv[i], "--line") == 0) {
            line = argv[i + 1];
        } else if (std::strcmp(argv[i], "--timeout") == 0) {
            timeout = std::atof(argv[i + 1]);
        } else {
            break;
        }
    }
    if (argc - i < 2) {
        std::fprintf(stderr, "usage: startup_probe [--line TEXT] [--timeout SECONDS] NAME PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string prefix = argv[i];
    char** const command = argv + i + 1;

    Display* const pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay) {
        std::fprintf(stderr, "startup_probe: no display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(pDisplay);
    XSelectInput(pDisplay, root, SubstructureNotifyMask);
    XSync(pDisplay, False);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return 2;
    }
    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(pipeFds[1], STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execvp(command[0], command);
        _exit(127);
    }
    close(pipeFds[1]);
    setpgid(pid, pid);

    std::optional<double> window;
    std::optional<double> lineSeen;
    const bool bWantLine = !line.empty();
    bool bPipeOpen = true;
    std::string buffered;
    std::set<Window> unnamed;  // mapped before their name was set
    while ((!window || (bWantLine && !lineSeen && bPipeOpen)) && Now() - start < timeout) {
        while (!window && XPending(pDisplay)) {
            XEvent event;
            XNextEvent(pDisplay, &event);
            Window candidate = None;
            if (event.type == MapNotify && !event.xmap.override_redirect) {
                candidate = event.xmap.window;
            } else if (event.type == PropertyNotify && unnamed.count(event.xproperty.window)) {
                candidate = event.xproperty.window;
            }
            if (candidate == None) {
                continue;
            }
            if (WindowName(pDisplay, candidate).rfind(prefix, 0) == 0) {
                window = Now() - start;
            } else if (event.type == MapNotify && unnamed.insert(candidate).second) {
                XSelectInput(pDisplay, candidate, PropertyChangeMask);
                XFlush(pDisplay);
            }
        }
        pollfd fds[2] = {{ConnectionNumber(pDisplay), POLLIN, 0}, {pipeFds[0], POLLIN, 0}};
        // The pipe is read even when no line is awaited, so that the program never blocks on it.
        if (poll(fds, bPipeOpen ? 2 : 1, 20) < 0) {
            continue;
        }
        if (bPipeOpen && (fds[1].revents & (POLLIN | POLLHUP))) {
            char chunk[4096];
            const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
            if (n <= 0) {
                bPipeOpen = false;  // the program closed its standard error
            } else if (bWantLine && !lineSeen) {
                buffered.append(chunk, static_cast<size_t>(n));
                if (buffered.find(line) != std::string::npos) {
                    lineSeen = Now() - start;
                }
            }
        }
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(pDisplay);

    Print("window", window);
    if (!line.empty()) {
        Print("line", lineSeen);
    }
    return window ? 0 : 1;
}
