// Belvane: the profile editor. A profile named on the command line is opened; without one the
// main window starts empty. A second start hands its profiles to the running program.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>

#include "form/HtmlText.h"
#include "shell/BelvaneDoc.h"
#include "shell/BelvaneDocManager.h"
#include "shell/BelvaneView.h"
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
        // For the start-up benchmark (shell/bench/startup.sh): one line on stderr once the first
        // profile's form page has loaded and been filled.
        if (const char* const report = std::getenv("BELVANE_REPORT_FORM_SHOWN"); report && *report) {
            Bind(wxEVT_IDLE, &CBelvaneApp::OnIdleReportForm, this);
        }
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
    void OnIdleReportForm(wxIdleEvent& event)
    {
        event.Skip();
        for (wxDocument* const pDoc : m_pDocManager->GetDocumentsVector()) {
            const auto* const pView = dynamic_cast<CBelvaneView*>(pDoc->GetFirstView());
            CMainViewDialog* const pDialog = pView ? pView->GetDialog() : nullptr;
            if (!pDialog || pDialog->GetMode() != MODE_FORM) {
                continue;
            }
            const CFormEditorDialog& form = pDialog->GetFormEditor();
            const std::string shown = htmltext::PathFromFileUrl(form.GetLastUrl());
            const std::string page = FindFormPage(static_cast<CBelvaneDoc*>(pDoc)->m_strFilePath);
            if (form.IsPageLoaded() && form.IsFormFilled() && !shown.empty() &&
                CFormEditorDialog::IsSameFile(shown, page)) {
                std::fputs("belvane: form shown\n", stderr);
                std::fflush(stderr);
                Unbind(wxEVT_IDLE, &CBelvaneApp::OnIdleReportForm, this);
                return;
            }
        }
    }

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
