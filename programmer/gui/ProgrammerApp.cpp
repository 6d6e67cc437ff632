// kestova: the serial programmer program.

#include <wx/app.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ProgrammerDialog.h"
#include "programmer/CommandLine.h"

namespace {

const char USAGE[] =
    "usage: kestova [--port PATH] [FILE]\n"
    "\n"
    "Opens the programmer window with FILE (a compiled profile or a sound container) in\n"
    "its path box. --port opens the serial port PATH for this run instead of the port\n"
    "remembered in kestova.ini in the current folder.\n";

}  // namespace

// Shows the programmer dialog; the program ends when it closes.
class CProgrammerApp : public wxApp {
public:
    bool OnInit() override
    {
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i)
            arguments.emplace_back(argv[i].fn_str());
        kestova::ProgrammerArguments parsed;
        std::string error;
        if (!kestova::ParseProgrammerArguments(arguments, parsed, error)) {
            std::fprintf(stderr, "kestova: %s\n\n%s", error.c_str(), USAGE);
            return false;
        }

        ProgrammerSetup setup;
        setup.port = parsed.port;
        setup.strPath = wxString(parsed.strPath.c_str(), *wxConvFileName);
        auto* dialog = new CProgrammerDialog(nullptr, setup);
        SetTopWindow(dialog);
        dialog->Show();
        return true;
    }
};

wxIMPLEMENT_APP_NO_MAIN(CProgrammerApp);

// The usage is shown before the toolkit starts, so that it needs no display.
int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    return wxEntry(argc, argv);
}
