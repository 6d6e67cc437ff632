#include "shell/BelvaneDocManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include "shell/BelvaneDoc.h"
#include "shell/BelvaneView.h"
#include "shell/ProfileFile.h"

namespace {

const char* const kSettingsKey = "Local AppWizard-Generated Applications";
const char* const kHistoryGroup = "/Belvane/Recent File List";
constexpr int kRecentFiles = 4;

// Larger than any settings file this program writes.
constexpr long long kMaxSettingsBytes = 1 << 20;

// The settings held in text; a text the config class cannot read gives empty settings.
std::unique_ptr<wxFileConfig> ParseSettings(const std::string& text)
{
    wxLogNull quiet;
    wxStringInputStream stream(wxString::FromUTF8(text));
    auto pConfig = std::make_unique<wxFileConfig>(stream, wxConvUTF8);
    return pConfig;
}

bool ReportSettingsFailure(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "belvane: the recent files were not saved to %s: %s\n", path.c_str(), reason.c_str());
    std::fflush(stderr);
    return false;
}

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
    std::string text;
    FileError error;
    if (!m_strSettingsPath.empty() && ReadProfileFile(m_strSettingsPath, text, error, kMaxSettingsBytes)) {
        std::unique_ptr<wxFileConfig> pConfig = ParseSettings(text);
        pConfig->SetPath(kHistoryGroup);
        GetFileHistory()->Load(*pConfig);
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

bool CBelvaneDocManager::CloseAllAskingFirst()
{
    const wxDocVector documents = GetDocumentsVector();
    std::vector<CBelvaneDoc*> answered;
    bool bCancelled = false;
    for (wxDocument* const pDocument : documents) {
        auto* const pProfile = dynamic_cast<CBelvaneDoc*>(pDocument);
        if (!pProfile) {
            continue;
        }
        if (!pProfile->SaveModified()) {
            bCancelled = true;
            break;
        }
        pProfile->SetCloseAnswered(true);
        answered.push_back(pProfile);
    }
    const bool bClosed = !bCancelled && CloseDocuments(false);
    // Whatever did not close asks again at its next close.
    for (wxDocument* const pDocument : GetDocumentsVector()) {
        if (auto* const pProfile = dynamic_cast<CBelvaneDoc*>(pDocument)) {
            pProfile->SetCloseAnswered(false);
        }
    }
    return bClosed;
}

bool CBelvaneDocManager::SaveHistory() const
{
    if (m_strSettingsPath.empty()) {
        return false;
    }
    // The file is read and written here rather than by the config class, which reports a failure
    // in a message box: at exit nothing may wait for the user.
    std::string text;
    FileError error;
    if (!ReadProfileFile(m_strSettingsPath, text, error, kMaxSettingsBytes)) {
        text.clear();
    }
    std::unique_ptr<wxFileConfig> pConfig = ParseSettings(text);
    pConfig->DeleteGroup(kHistoryGroup);
    pConfig->SetPath(kHistoryGroup);
    GetFileHistory()->Save(*pConfig);
    wxStringOutputStream stream(nullptr, wxConvUTF8);
    {
        wxLogNull quiet;
        if (!pConfig->Save(stream, wxConvUTF8)) {
            return ReportSettingsFailure(m_strSettingsPath, "the settings could not be written out");
        }
    }
    std::error_code folderError;
    std::filesystem::create_directories(std::filesystem::path(m_strSettingsPath).parent_path(), folderError);
    if (!WriteFileAtomically(m_strSettingsPath, stream.GetString().utf8_string(), error)) {
        return ReportSettingsFailure(m_strSettingsPath, error.strDetail);
    }
    return true;
}
