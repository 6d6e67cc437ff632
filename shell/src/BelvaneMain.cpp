// Belvane: opens a profile (the example's main profile unless one is named) in the main window.

#include <filesystem>

#include <wx/app.h>
#include <wx/docview.h>

#include "shell/BelvaneFrame.h"

// The application: one document manager, one main window.
class CBelvaneApp : public wxApp {
public:
    bool OnInit() override
    {
        SetAppName("Belvane");
        m_pDocManager = new wxDocManager(0, false);
        m_pDocManager->Initialize();
        AddProfileTemplate(m_pDocManager);
        auto* const pFrame = new CBelvaneFrame(m_pDocManager, "Belvane");
        SetTopWindow(pFrame);
        pFrame->Show();
        if (argc > 1) {
            m_pDocManager->CreateDocument(argv[1], wxDOC_SILENT);
        } else if (std::filesystem::exists(BELVANE_EXAMPLE_PROFILE)) {
            m_pDocManager->CreateDocument(wxString::FromUTF8(BELVANE_EXAMPLE_PROFILE), wxDOC_SILENT);
        } else {
            m_pDocManager->CreateNewDocument();
        }
        return true;
    }

    int OnExit() override
    {
        delete m_pDocManager;
        return wxApp::OnExit();
    }

private:
    wxDocManager* m_pDocManager = nullptr;
};

wxIMPLEMENT_APP(CBelvaneApp);
