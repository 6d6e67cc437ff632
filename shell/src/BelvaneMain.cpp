// Belvane: the profile editor. A profile named on the command line is opened; without one the
// main window starts empty. A second start hands its profiles to the running program.

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>

#include "shell/BelvaneDocManager.h"
#include "shell/InstanceChannel.h"
#include "shell/MainFrame.h"

namespace {

std::vector<std::string> g_files;
CInstanceChannel* g_pChannel = nullptr;

}  // namespace

// The application: the document manager with the profile template, and the main window.
class CBelvaneApp : public wxApp {
public:
    bool OnInit() override
    {
        SetAppName("Belvane");
        m_pDocManager = new CBelvaneDocManager;
        m_pFrame = new CMainFrame(m_pDocManager);
        SetTopWindow(m_pFrame);
        m_pFrame->Maximize();
        m_pFrame->Show();
        OpenFiles(g_files);
        // Ended by the session or kill: close as the main window's close box does, asking first.
        SetSignalHandler(SIGTERM, [](int) {
            if (wxWindow* const pTop = wxTheApp->GetTopWindow()) {
                pTop->Close();
            }
        });
        if (g_pChannel) {
            g_pChannel->Listen([this](const std::vector<std::string>& files) {
                CallAfter([this, files] {
                    OpenFiles(files);
                    m_pFrame->Iconize(false);
                    m_pFrame->Raise();
                });
            });
        }
        return true;
    }

    int OnExit() override
    {
        m_pDocManager->SaveHistory();
        delete m_pDocManager;
        return wxApp::OnExit();
    }

private:
    void OpenFiles(const std::vector<std::string>& files)
    {
        for (const std::string& file : files) {
            m_pDocManager->CreateDocument(wxString::FromUTF8(file), wxDOC_SILENT);
        }
    }

    CBelvaneDocManager* m_pDocManager = nullptr;
    CMainFrame* m_pFrame = nullptr;
};

wxIMPLEMENT_APP_NO_MAIN(CBelvaneApp);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(argv[i], error);
        g_files.push_back(error ? std::string(argv[i]) : absolute.lexically_normal().string());
    }
    CInstanceChannel channel;
    if (channel.HandOver(g_files)) {
        return 0;
    }
    g_pChannel = &channel;
    return wxEntry(argc, argv);
}
