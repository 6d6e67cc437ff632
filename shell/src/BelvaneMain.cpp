// Belvane: the profile editor. A profile named on the command line is opened; without one the
// main window starts empty.

#include <wx/app.h>
#include <wx/cmdline.h>

#include "shell/BelvaneDocManager.h"
#include "shell/MainFrame.h"

// The application: the document manager with the profile template, and the main window.
class CBelvaneApp : public wxApp {
public:
    bool OnInit() override
    {
        SetAppName("Belvane");
        m_pDocManager = new CBelvaneDocManager;
        auto* const pFrame = new CMainFrame(m_pDocManager);
        SetTopWindow(pFrame);
        pFrame->Maximize();
        pFrame->Show();
        for (int i = 1; i < argc; ++i) {
            m_pDocManager->CreateDocument(argv[i], wxDOC_SILENT);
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
    CBelvaneDocManager* m_pDocManager = nullptr;
};

wxIMPLEMENT_APP(CBelvaneApp);
