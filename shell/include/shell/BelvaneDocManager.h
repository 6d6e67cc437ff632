#pragma once
// The document manager of Belvane: the profile template, new names Belvane1, Belvane2, ... and the
// list of the 4 files opened last, kept in the user's settings.

#include <string>

#include <wx/docview.h>

// Where the settings live: the key's folder in the user's config folder (XDG_CONFIG_HOME, else ~/.config).
std::string BelvaneSettingsPath();

class CBelvaneDocManager : public wxDocManager {
public:
    // Registers the profile template and loads the recent files from settingsPath (none when empty).
    explicit CBelvaneDocManager(std::string settingsPath = BelvaneSettingsPath());

    wxDocument* CreateDocument(const wxString& path, long flags) override;
    wxString MakeNewDocumentName() override;
    wxFileHistory* OnCreateFileHistory() override;
    // Writes the recent files back to the settings file. Never asks: a failure is reported on stderr.
    bool SaveHistory() const;
    // Ending the program: runs the close prompt of every profile, saving those answered Yes, and
    // closes them all only when none was cancelled. False leaves every profile that did not close
    // open with its edits.
    bool CloseAllAskingFirst();

private:
    std::string m_strSettingsPath;
    int m_nNextDocumentNumber = 1;
};
