// Belvane: the profile editor. A profile named on the command line is opened; without one the
// main window starts empty. A second start hands its profiles to the running program.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <glib.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/timer.h>

#include "form/HtmlText.h"
#include "platform/InstanceChannel.h"
#include "shell/BelvaneDoc.h"
#include "shell/BelvaneDocManager.h"
#include "shell/BelvaneView.h"
#include "shell/MainFrame.h"
#include "shell/ModalDialogCount.h"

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
        // Ended by the session or kill: close as the main window's close box does, asking first.
        // Installed first, so that a signal during start-up is acted on rather than lost.
        m_closeRetry.SetOwner(this);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { CloseOnSignal(); }, m_closeRetry.GetId());
        SetSignalHandler(SIGTERM, [](int) { static_cast<CBelvaneApp*>(wxTheApp)->CloseOnSignal(); });
        m_pDocManager = new CBelvaneDocManager;
        m_pFrame = new CMainFrame(m_pDocManager);
        SetTopWindow(m_pFrame);
        m_pFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == m_pFrame) {
                m_pFrame = nullptr;
            }
            event.Skip();
        });
        m_pFrame->Maximize();
        m_pFrame->Show();
        OpenFiles(g_files);
        // For the start-up benchmark (shell/bench/startup.sh): one line on stderr once the first
        // profile's form page has loaded and been filled.
        if (const char* const report = std::getenv("BELVANE_REPORT_FORM_SHOWN"); report && *report) {
            Bind(wxEVT_IDLE, &CBelvaneApp::OnIdleReportForm, this);
        }
        if (g_pChannel) {
            g_pChannel->Listen([this](const std::vector<std::string>& files) {
                CallAfter([this, files] { OpenHandedOver(files); });
            });
        }
        return true;
    }

    int OnExit() override
    {
        // Nothing at exit may wait for the user (a session logout would hang): what is logged
        // from here on goes to stderr, never into a message box.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        m_pDocManager->SaveHistory();
        delete m_pDocManager;
        return wxApp::OnExit();
    }

private:
    // Closes the main window straight from the main loop, never from a loop nested in other work:
    // not while start-up opens profiles, nor under a message box, nor while the form waits for the
    // web engine (filling a page runs the loop), where closing would delete the view in use.
    void CloseOnSignal()
    {
        if (!IsMainLoopRunning() || wxEventLoopBase::GetActive() != GetMainLoop() || g_main_depth() > 1 ||
            m_modalDialogs.GetOpen() > 0) {
            m_closeRetry.StartOnce(100);
            return;
        }
        if (m_pFrame) {
            m_pFrame->Close();
        }
        // The frame is deleted in the next idle pass, and the program ends with it. Closed from a
        // signal, nothing else may come to start that pass: without this the program lives on
        // until the next input event.
        wxWakeUpIdle();
    }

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

    void OpenHandedOver(const std::vector<std::string>& files)
    {
        if (m_pFrame && !wxPendingDelete.Member(m_pFrame)) {
            m_pFrame->OpenHandedOver(files);
            return;
        }
        for (const std::string& file : files) {
            std::fprintf(stderr, "belvane: not opened, the program is ending: %s\n", file.c_str());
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
    CModalDialogCount m_modalDialogs;
    wxTimer m_closeRetry;
};

wxIMPLEMENT_APP_NO_MAIN(CBelvaneApp);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(argv[i], error);
        g_files.push_back(error ? std::string(argv[i]) : absolute.lexically_normal().string());
    }
    CInstanceChannel channel("belvane");
    if (channel.HandOver(g_files)) {
        return 0;
    }
    g_pChannel = &channel;
    return wxEntry(argc, argv);
}
