#pragma once
// The code of one profile in a colour edit, coloured from its tags and a check compile.

#include <span>

#include <wx/panel.h>

#include "codeeditor/ColorEdit.h"
#include "codeeditor/ColorEditEvents.h"
#include "compiler/Messages.h"
#include "compiler/Tables.h"
#include "shell/BelvaneDoc.h"

// Hosts the colour edit, answers its colour queries and re-tokenizes after every change.
class CProfileCodePane : public wxPanel {
public:
    CProfileCodePane(wxWindow* pParent, CBelvaneDoc* pDoc);

    // Puts the document's text into the edit, forgets the loading for undo and checks the profile.
    void LoadDocumentText();
    // Check-compiles the edit's text into the tables that colour the names; true when it compiled.
    bool CheckProfile();

    CColorEdit& GetEdit() { return *m_pEdit; }
    const MessageList& GetMessages() const { return m_messages; }

private:
    void OnTextChanged(wxCommandEvent& event);
    void OnGetTextColor(CTextColorEvent& event);

    // Tokenizes the edit's text into the document's list and into the pane's own.
    void RetokenizeText();

    CBelvaneDoc* m_pDoc;
    CColorEdit* m_pEdit = nullptr;
    // The colours come from the pane's own tags of the edit's text: the document's list is refilled
    // by others too (form binding, programming), which would leave a view into it dangling.
    TagList m_colorTags = TagList(1);
    std::span<const Tag> m_visibleTags;
    MessageList m_messages;
    MacroTable m_macros;
    ReferenceTable m_references;
    GroupTable m_groups;
};
