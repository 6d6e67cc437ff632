#include "shell/BelvaneDocManager.h"

#include <cstdlib>
#include <filesystem>

#include <wx/fileconf.h>
#include <wx/filehistory.h>

#include "shell/BelvaneDoc.h"
#include "shell/BelvaneView.h"

namespace {

const char* const kSettingsKey = "Local AppWizard-Generated Applications";
const char* const kHistoryGroup = "/Belvane/Recent File List";
constexpr int kRecentFiles = 4;

}  // namespace

std::string BelvaneSettingsPath()
{
    std::filesystem::path folder;
    const char* const xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/') {
        folder = xdg;
    } else if (const char* const home = std::getenv("HOME"); home && *home) {
        folder = std::filesystem::path(home) / ".config";
    } else {
        return {};
    }
    return (folder / kSettingsKey / "Belvane.conf").string();
}

CBelvaneDocManager::CBelvaneDocManager(std::string settingsPath)
    : wxDocManager(0, false), m_strSettingsPath(std::move(settingsPath))
{
    Initialize();
    // The template's fields: name, filter, folder, extension, document and view type names.
    new wxDocTemplate(this, "Belvane Files", "*.ev", "", "ev", "Belvane.Document", "Belvane.View",
                      CLASSINFO(CBelvaneDoc), CLASSINFO(CBelvaneView));
    // Printing has no handler; the manager would enable it for any view.
    for (const int nId : {wxID_PRINT, wxID_PREVIEW}) {
        Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(false); }, nId);
        Bind(wxEVT_MENU, [](wxCommandEvent&) {}, nId);
    }
    if (!m_strSettingsPath.empty() && std::filesystem::exists(m_strSettingsPath)) {
        wxFileConfig config(wxString(), wxString(), wxString::FromUTF8(m_strSettingsPath), wxString(),
                            wxCONFIG_USE_LOCAL_FILE);
        config.SetPath(kHistoryGroup);
        GetFileHistory()->Load(config);
    }
}

wxFileHistory* CBelvaneDocManager::OnCreateFileHistory()
{
    return new wxFileHistory(kRecentFiles);
}

wxDocument* CBelvaneDocManager::CreateDocument(const wxString& path, long flags)
{
    wxDocument* const pDoc = wxDocManager::CreateDocument(path, flags);
    // An opened profile reaches its view through the update after loading; a new one needs its own.
    if (pDoc && (flags & wxDOC_NEW)) {
        pDoc->UpdateAllViews();
    }
    return pDoc;
}

wxString CBelvaneDocManager::MakeNewDocumentName()
{
    return wxString::Format("Belvane%d", m_nNextDocumentNumber++);
}

bool CBelvaneDocManager::SaveHistory() const
{
    if (m_strSettingsPath.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_strSettingsPath).parent_path(), error);
    wxFileConfig config(wxString(), wxString(), wxString::FromUTF8(m_strSettingsPath), wxString(),
                        wxCONFIG_USE_LOCAL_FILE);
    config.DeleteGroup(kHistoryGroup);
    config.SetPath(kHistoryGroup);
    GetFileHistory()->Save(config);
    return config.Flush();
}
