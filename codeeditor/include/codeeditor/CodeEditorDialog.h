#pragma once
// CCodeEditorDialog: the code view of one profile: the colour edit, the tree of its macros and
// references, the messages of the last check, and the help pane.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "codeeditor/CodeDocument.h"
#include "codeeditor/CodeEditorHelpDialog.h"
#include "codeeditor/ColorEdit.h"
#include "codeeditor/ColorEditEvents.h"
#include "codeeditor/MacroTreePlan.h"
#include "compiler/Messages.h"
#include "compiler/Tables.h"
#include "compiler/Tags.h"
#include "codeeditor/SplitterBar.h"

// Control ids of template 106 and the colour edit.
enum CodeEditorControlId {
    IDC_CODE_EDIT = 1002,
    IDC_SPLIT_TREE_EDIT = 1003,
    IDC_MACRO_TREE = 1004,
    IDC_SPLIT_MESSAGES = 1005,
    IDC_SPLIT_TREE_HELP = 1006,
    IDC_MESSAGE_LIST = 1015,
    IDC_HELP_PLACEHOLDER = 1027,
};

enum CodeEditorTimerId {
    TIMER_HELP = 2,
    TIMER_ROOT_LABEL = 3,
    TIMER_CHECK = 4,
};

// Milliseconds that the text must rest before the background check.
inline constexpr uint32_t CHECK_DELAY_MS = 3000;

// A millisecond tick count; tests give the dialog one they can advance.
using TickClock = std::function<uint32_t()>;
// Sounds a tone (frequency in Hz, duration in ms).
using Beeper = std::function<void(int nFrequency, int nDuration)>;

// The code editor of one profile; a child window of the profile's view.
class CCodeEditorDialog : public wxPanel {
public:
    // pDoc is the document shown; not owned. The timers read clock.
    explicit CCodeEditorDialog(ICodeDocument* pDoc, TickClock clock = cmpl_TickCount);
    ~CCodeEditorDialog() override;

    // Created hidden (Hide() before Create), the dialog makes its help pane, a web view with a web
    // process of its own, only when it is first shown: a profile that opens in its form starts
    // one web process instead of two.
    bool Create(wxWindow* pParent, wxWindowID id = wxID_ANY);
    bool Show(bool bShow = true) override;

    // Puts the document's text into the edit as the start of its undo history, and checks it.
    void LoadDocumentText();
    // Check-compiles the edit's text and refreshes the tree and the message list; true when it compiled.
    bool CheckProfile();
    // Compiles, writes the compiled profile and starts the programmer on it.
    void ProgramDevice();
    // What timer nTimerId does each time it fires.
    void OnTimerTick(int nTimerId);

    void SetBeeper(Beeper beeper) { m_beeper = std::move(beeper); }

    CColorEdit& GetEdit() { return *m_pEdit; }
    wxTreeCtrl& GetTree() { return *m_pTree; }
    wxListBox& GetMessageList() { return *m_pMessageList; }
    CCodeEditorHelpDialog& GetHelpPane();
    wxWindow& GetHelpPlaceholder() { return *m_pHelpPlaceholder; }
    const std::string& GetHelpText() const { return m_strHelpText; }
    CSplitterBar& GetBar(int nId);
    const MessageList& GetMessages() const { return m_messages; }
    const MacroTable& GetMacros() const { return m_macros; }
    // What the tree shows under its folders; each node's hItem is its wxTreeItemId's id.
    const MacroTreeContent& GetTreeContent() const { return m_treeContent; }
    // The kind of a node of the tree; TREE_NODE_NONE for no node.
    MacroTreeNodeKind GetNodeKind(const wxTreeItemId& item) const;
    wxTreeItemId GetRootItem() const { return m_hRootItem; }
    wxTreeItemId GetReferencesItem() const { return GetFolderOf(TREE_NODE_REFERENCE); }
    wxTreeItemId GetMacrosItem() const { return GetFolderOf(TREE_NODE_GROUP); }
    // The folder under the root that holds the nodes of kind nChild.
    wxTreeItemId GetFolderOf(MacroTreeNodeKind nChild) const;
    double GetSplitX() const { return m_dSplitX; }
    double GetSplitY() const { return m_dSplitY; }
    double GetTreeSplitY() const { return m_dTreeSplitY; }
    bool IsCheckPending() const { return m_bCheckPending; }

private:
    bool CompileText(std::string_view text, TagList& tags);
    class CTreeControl;

    void CreateTemplateControls();
    void SetUpBars();
    void LayOut(int cx, int cy);
    void LayHelpPane();
    void CreateHelpPane();
    wxTreeItemId AddTreeNode(const wxTreeItemId& parent, int nPosition, MacroTreeNodeKind nKind,
                             const wxString& text);
    void FillMessageList();
    void UpdateRootLabel();
    void SetHelp(const std::string& help);
    void ShowHelpUnderCaret();
    void RetokenizeText();
    uint32_t Now() const { return m_clock(); }

    void OnSize(wxSizeEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnSplitterMoved(wxCommandEvent& event);
    void OnGetTextColor(CTextColorEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnCaretMoved(wxCommandEvent& event);
    void OnMessageDoubleClick(wxCommandEvent& event);
    void OnTreeSelectionChanged(wxTreeEvent& event);
    void OnTreeActivated(wxTreeEvent& event);
    void OnTreeBeginDrag(wxTreeEvent& event);
    void OnTreeToolTip(wxTreeEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    ICodeDocument* m_pDoc;
    TickClock m_clock;
    Beeper m_beeper;

    CVSplitterBar m_barTreeEdit;
    CHSplitterBar m_barMessages;
    CHSplitterBar m_barTreeHelp;
    bool m_bBarsReady = false;
    wxTreeCtrl* m_pTree = nullptr;
    CColorEdit* m_pEdit = nullptr;
    wxListBox* m_pMessageList = nullptr;
    wxWindow* m_pHelpPlaceholder = nullptr;
    CCodeEditorHelpDialog* m_pHelpPane = nullptr;
    wxTimer m_timerHelp;
    wxTimer m_timerRootLabel;
    wxTimer m_timerCheck;

    wxTreeItemId m_hRootItem;
    std::vector<wxTreeItemId> m_folderItems;  // the root's folders, in tree order
    MacroTreeContent m_treeContent;

    MessageList m_messages;
    MacroTable m_macros;
    ReferenceTable m_references;
    GroupTable m_groups;
    std::string m_strHelpText;
    // The colours and the caret's help come from the dialog's own tags of the edit's text: the
    // document's list is refilled by others too, which would leave a view into it dangling.
    TagList m_colorTags = TagList(1);
    size_t m_nColorTags = 0;

    double m_dSplitX = 0.25;
    double m_dSplitY = 0.8;
    double m_dTreeSplitY = 0.6;
    bool m_bCheckPending = true;
    uint32_t m_dwLastActivity = 0;
};
