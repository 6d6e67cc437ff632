#pragma once
// One open profile: its text, tags and code, the file on disk, and the close prompt.

#include <string>
#include <string_view>

#include <wx/docview.h>

#include "compiler/Compile.h"
#include "compiler/Tags.h"
#include "shell/ProfileView.h"

// The profile document. Its fields are read and written by the view and the editors.
class CBelvaneDoc : public wxDocument {
public:
    CBelvaneDoc();

    // The close prompt: true lets the document close. It brings the profile's tab to the front and
    // names the file.
    bool SaveModified();
    // The profile as the prompts name it: its file name in quotes, followed by its folder when
    // another open profile has the same name; a new profile's title.
    std::string GetPromptName() const;
    // Set once the close prompt has been answered ahead of the close (Exit asks every profile
    // first): the close then asks nothing.
    void SetCloseAnswered(bool bAnswered) { m_bCloseAnswered = bAnswered; }
    // Makes the profile's folder the current directory.
    void SetCurrentFolder() const;

    // Whether the current text differs from the file, by the close prompt's comparison. Save is
    // enabled and the title marked from it.
    bool IsModified() const override;
    // Brings the framework's flag, and with it the title's mark, up to date after an edit.
    void UpdateModifiedMark();

    bool OnSaveDocument(const wxString& path) override;
    bool OnSaveModified() override;
    bool Save() override;
    bool SaveAs() override;
    // Undo belongs to the colour edit, not to the document.
    wxCommandProcessor* OnCreateCommandProcessor() override { return nullptr; }

    std::string m_strFilePath;
    std::string m_strText;
    TagList m_tags;
    std::string m_strSavedText;
    CodeBuffer m_code;
    bool m_bSavingOnClose = false;

protected:
    bool DoOpenDocument(const wxString& path) override;
    bool DoSaveDocument(const wxString& path) override;

private:
    IProfileView* GetProfileView() const;
    ApplyAnswer FetchTextFromView();
    bool DiffersFromSaved(std::string_view text) const;
    // The framework's save: asks for a name when path is empty.
    bool DoSave(std::string path);

    bool m_bCloseAnswered = false;

    wxDECLARE_DYNAMIC_CLASS(CBelvaneDoc);
};
