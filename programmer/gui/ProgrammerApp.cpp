// kestova: the serial programmer program. One window per user: a later start with a file
// hands it to the running window and ends, so that the port stays with one program.

#include <wx/app.h>
#include <wx/weakref.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgrammerDialog.h"
#include "platform/InstanceChannel.h"
#include "programmer/CommandLine.h"

namespace {

const char USAGE[] =
    "usage: kestova [--port PATH] [FILE]\n"
    "\n"
    "Opens the programmer window with FILE (a compiled profile or a sound container) in\n"
    "its path box. When a kestova window of yours is open already, FILE goes into its path\n"
    "box instead, and that window comes to the front. --port opens the serial port PATH\n"
    "for this run, in a window of its own, instead of the port remembered in\n"
    "~/.config/kestova/kestova.ini (or in kestova.ini in the current folder, if there is one).\n";

kestova::ProgrammerArguments g_arguments;
CInstanceChannel* g_pChannel = nullptr;

// The path as the running window must read it: its current folder may be another.
std::string AbsolutePath(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

}  // namespace

// Shows the programmer dialog; the program ends when it closes.
class CProgrammerApp : public wxApp {
public:
    bool OnInit() override
    {
        ProgrammerSetup setup;
        setup.port = g_arguments.port;
        setup.strPath = wxString(g_arguments.strPath.c_str(), *wxConvFileName);
        auto* dialog = new CProgrammerDialog(nullptr, setup);
        SetTopWindow(dialog);
        dialog->Show();
        if (g_pChannel) {
            wxWeakRef<CProgrammerDialog> window(dialog);
            g_pChannel->Listen([window](const std::vector<std::string>& files) {
                if (window)
                    window->TakeHandedFile(files.empty() ? wxString() : wxString(files[0].c_str(), *wxConvFileName));
            });
        }
        return true;
    }
};

wxIMPLEMENT_APP_NO_MAIN(CProgrammerApp);

// The usage and the hand-over come before the toolkit starts, so that they need no display.
int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    std::string error;
    if (!kestova::ParseProgrammerArguments({argv + 1, argv + argc}, g_arguments, error)) {
        std::fprintf(stderr, "kestova: %s\n\n%s", error.c_str(), USAGE);
        return 2;
    }
    // A port named for this run is a window of its own, and hands nothing over.
    CInstanceChannel channel("kestova");
    if (!g_arguments.port) {
        const std::string path = AbsolutePath(g_arguments.strPath);
        if (channel.HandOver(path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path}))
            return 0;
        g_pChannel = &channel;
    }
    return wxEntry(argc, argv);
}
