/*
 * Hosts the profile editor: a macro tree, a colour edit, a compiler message list and a help pane,
 * divided by three splitter bars. Create builds the controls from a fixed template, adds the edit,
 * and starts three timers that drive help, the root label and delayed checks. Each edit
 * retokenizes the text at once for colouring and marks a check as pending. A later timer tick
 * compiles the text, updates the tree through planned edits and refills the messages.
 * ProgramDevice compiles again and hands the compiled file to an external programmer.
 */
#include "codeeditor/CodeEditorDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include <wx/button.h>
#include <wx/utils.h>

#include "codeeditor/CodeEditorPrompts.h"
#include "codeeditor/CodeEditorTexts.h"
#include "codeeditor/HelpText.h"
#include "platform/ProgramLauncher.h"
#include "codeeditor/TextHighlighter.h"
#include "codeeditor/TreeImages.h"
#include "compiler/Compile.h"
#include "compiler/Cp1251.h"

namespace {

// The template's font ("MS Sans Serif" 8) has dialog base units of 6 x 13 pixels.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// Chooses how CreateTemplateControls builds each template entry; bars become plain borderless
// windows that CSplitterBar::Attach later takes over by id.
enum TemplateControlKind {
    CONTROL_BAR,
    CONTROL_TREE,
    CONTROL_LIST,
    CONTROL_PLACEHOLDER,
};

// One control of template 106, in tab order; position and size in dialog units.
struct TemplateControl {
    int nId;
    TemplateControlKind nKind;
    int x, y, cx, cy;
};

// Controls are created in this order, and wx gives sibling windows their tab order by creation
// order, so reordering entries changes keyboard navigation.
constexpr TemplateControl kTemplate106[] = {
    {IDC_SPLIT_TREE_EDIT, CONTROL_BAR, 109, 7, 3, 143},
    {IDC_MACRO_TREE, CONTROL_TREE, 7, 7, 92, 91},
    {IDC_SPLIT_MESSAGES, CONTROL_BAR, 7, 154, 306, 3},
    {IDC_MESSAGE_LIST, CONTROL_LIST, 7, 161, 306, 47},
    {IDC_HELP_PLACEHOLDER, CONTROL_PLACEHOLDER, 7, 106, 92, 45},
    {IDC_SPLIT_TREE_HELP, CONTROL_BAR, 7, 100, 99, 3},
};

// A pixel gap that LayOut keeps between the client edges and the tree, edit and message list.
constexpr int kOuterMargin = 7;

// Horizontal dialog units are quarters of the base unit, rounded to nearest: the tree-edit bar's x
// of 109 gives 109*6/4 = 163.5, which becomes 164 pixels.
int DluToPixelsX(int nDlu)
{
    return static_cast<int>(std::lround(nDlu * kBaseUnitX / 4.0));
}

// Vertical dialog units are eighths of the base unit: the bar's height of 143 gives 143*13/8 =
// 232.375, which becomes 232 pixels.
int DluToPixelsY(int nDlu)
{
    return static_cast<int>(std::lround(nDlu * kBaseUnitY / 8.0));
}

// Every code page 1251 string that reaches a control (tree text, message lines) passes through
// here via UTF-8.
wxString Shown(const std::string& cp1251)
{
    return wxString::FromUTF8(Cp1251ToUtf8(cp1251));
}

// Moves the named edges of a control and keeps the others.
void SetEdges(wxWindow* pWindow, std::optional<int> left, std::optional<int> top, std::optional<int> right,
              std::optional<int> bottom)
{
    // Each omitted edge keeps its current value. A right edge left of the left edge yields width 0
    // rather than a negative size, and wxSIZE_ALLOW_MINUS_ONE makes a -1 coordinate literal
    // instead of meaning "keep".
    const wxRect rect = pWindow->GetRect();
    const int nLeft = left.value_or(rect.x);
    const int nTop = top.value_or(rect.y);
    const int nRight = right.value_or(rect.x + rect.width);
    const int nBottom = bottom.value_or(rect.y + rect.height);
    pWindow->SetSize(nLeft, nTop, std::max(0, nRight - nLeft), std::max(0, nBottom - nTop),
                     wxSIZE_ALLOW_MINUS_ONE);
}

// The folders under the root in tree order, each with the kind of node it holds.
struct TreeFolder {
    MacroTreeNodeKind nKind;
    const char* text;
    MacroTreeNodeKind nChild;
};

// The position of each folder here equals its index in m_folderItems; GetFolderOf depends on both
// having the same order.
constexpr TreeFolder kTreeFolders[] = {
    {TREE_NODE_REFERENCES, "Ссылки", TREE_NODE_REFERENCE},
    {TREE_NODE_MACROS, "Макросы", TREE_NODE_GROUP},
};

// Each node's picture follows from its kind.
TreeImage ImageOf(MacroTreeNodeKind nKind)
{
    // Folders, and the no-node kind, fall through to the folder picture.
    switch (nKind) {
    case TREE_NODE_ROOT: return TREE_IMAGE_PROFILE;
    case TREE_NODE_GROUP: return TREE_IMAGE_GROUP;
    case TREE_NODE_MACRO: return TREE_IMAGE_MACRO;
    case TREE_NODE_REFERENCE: return TREE_IMAGE_REFERENCE;
    case TREE_NODE_REFERENCES:
    case TREE_NODE_MACROS:
    case TREE_NODE_NONE: break;
    }
    return TREE_IMAGE_FOLDER;
}

// The kind a tree node keeps beside it.
class CTreeNodeData final : public wxTreeItemData {
public:
    // Every node the dialog creates carries one of these; the tree control owns it once passed to
    // AddRoot or InsertItem, and GetNodeKind casts item data back to this type.
    explicit CTreeNodeData(MacroTreeNodeKind nKind) : m_nKind(nKind) {}
    MacroTreeNodeKind GetKind() const { return m_nKind; }

private:
    MacroTreeNodeKind m_nKind;
};

}  // namespace

// The dialog's tree control as the planned edits change it.
class CCodeEditorDialog::CTreeControl final : public IMacroTreeControl {
public:
    explicit CTreeControl(CCodeEditorDialog& dialog) : m_dialog(dialog) {}

    // A null parent means the folder that holds nodes of this kind. The returned handle is the
    // wxTreeItemId's raw id, which DeleteNode and RenameNode wrap back into an id.
    MacroTreeHandle InsertNode(MacroTreeHandle hParent, int nPosition, MacroTreeNodeKind nKind,
                               const std::string& text) override
    {
        const wxTreeItemId parent = hParent ? wxTreeItemId(hParent) : m_dialog.GetFolderOf(nKind);
        return m_dialog.AddTreeNode(parent, nPosition, nKind, Shown(text)).GetID();
    }
    void DeleteNode(MacroTreeHandle hNode) override { m_dialog.m_pTree->Delete(wxTreeItemId(hNode)); }
    void RenameNode(MacroTreeHandle hNode, const std::string& text) override
    {
        m_dialog.m_pTree->SetItemText(wxTreeItemId(hNode), Shown(text));
    }

private:
    CCodeEditorDialog& m_dialog;
};

// The default beeper ignores both arguments and rings the system bell. Activity starts at
// construction, so the first delayed check is timed from here.
CCodeEditorDialog::CCodeEditorDialog(ICodeDocument* pDoc, TickClock clock)
    : m_pDoc(pDoc), m_clock(std::move(clock)), m_beeper([](int, int) { wxBell(); })
{
    m_dwLastActivity = Now();
}

// Releases a capture still held from a macro drag, so the panel is not destroyed while owning the
// mouse.
CCodeEditorDialog::~CCodeEditorDialog()
{
    if (HasCapture()) {
        ReleaseMouse();
    }
}

bool CCodeEditorDialog::Create(wxWindow* pParent, wxWindowID id)
{
    if (!wxPanel::Create(pParent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN)) {
        return false;
    }
    // Must come first: the edit's siblings, SetUpBars and the tree calls below all need these
    // controls to exist.
    CreateTemplateControls();

    m_pEdit = new CColorEdit;
    m_pEdit->Create(this, IDC_CODE_EDIT, wxPoint(150, 15), wxSize(250, 285), wxBORDER_SUNKEN | wxTAB_TRAVERSAL, 100,
                    "Courier New");
    m_pEdit->SetAccelerators(LoadColorEditAccelerators());

    // A panel created hidden gets its help pane later, when Show is called.
    if (IsShown()) {
        CreateHelpPane();
    }

    // All three timers report to OnTimer, which dispatches by these ids; help and the root label
    // poll every 300 ms, the check every 100 ms.
    m_timerHelp.SetOwner(this, TIMER_HELP);
    m_timerRootLabel.SetOwner(this, TIMER_ROOT_LABEL);
    m_timerCheck.SetOwner(this, TIMER_CHECK);
    m_timerHelp.Start(300);
    m_timerRootLabel.Start(300);
    m_timerCheck.Start(100);

    m_pTree->AssignImageList(CreateTreeImages());
    // The root starts with the label for an empty path; the root label timer replaces it once the
    // document has a path.
    m_hRootItem = m_pTree->AddRoot(wxString::FromUTF8(RootLabel({})), TREE_IMAGE_PROFILE, TREE_IMAGE_PROFILE,
                                   new CTreeNodeData(TREE_NODE_ROOT));
    // Each folder is appended at the position equal to the count so far, which keeps the
    // kTreeFolders order.
    for (const TreeFolder& folder : kTreeFolders) {
        m_folderItems.push_back(AddTreeNode(m_hRootItem, static_cast<int>(m_folderItems.size()), folder.nKind,
                                            wxString::FromUTF8(folder.text)));
    }
    m_pTree->Expand(m_hRootItem);

    // Comes after the edit exists, because two bars list IDC_CODE_EDIT among their neighbours.
    SetUpBars();

    Bind(wxEVT_SIZE, &CCodeEditorDialog::OnSize, this);
    Bind(wxEVT_TIMER, &CCodeEditorDialog::OnTimer, this);
    Bind(UWM_SPLITTER_MOVED, &CCodeEditorDialog::OnSplitterMoved, this);
    Bind(UWM_GET_TEXT_COLOR, &CCodeEditorDialog::OnGetTextColor, this);
    Bind(UWM_TEXT_CHANGED, &CCodeEditorDialog::OnTextChanged, this);
    Bind(UWM_CARET_MOVED, &CCodeEditorDialog::OnCaretMoved, this);
    Bind(wxEVT_LISTBOX_DCLICK, &CCodeEditorDialog::OnMessageDoubleClick, this, IDC_MESSAGE_LIST);
    Bind(wxEVT_TREE_SEL_CHANGED, &CCodeEditorDialog::OnTreeSelectionChanged, this, IDC_MACRO_TREE);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &CCodeEditorDialog::OnTreeActivated, this, IDC_MACRO_TREE);
    Bind(wxEVT_TREE_BEGIN_DRAG, &CCodeEditorDialog::OnTreeBeginDrag, this, IDC_MACRO_TREE);
    // Bound on the tree itself rather than the panel, so the tooltip request is answered where the
    // tree raises it.
    m_pTree->Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &CCodeEditorDialog::OnTreeToolTip, this);
    Bind(wxEVT_LEFT_UP, &CCodeEditorDialog::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CCodeEditorDialog::OnCaptureLost, this);
    return true;
}

// The placeholder is a hidden button whose rectangle the bars resize; the help pane copies that
// rectangle.
void CCodeEditorDialog::CreateTemplateControls()
{
    for (const TemplateControl& control : kTemplate106) {
        const wxPoint pos(DluToPixelsX(control.x), DluToPixelsY(control.y));
        const wxSize size(DluToPixelsX(control.cx), DluToPixelsY(control.cy));
        switch (control.nKind) {
        case CONTROL_BAR:
            new wxWindow(this, control.nId, pos, size, wxBORDER_NONE);
            break;
        case CONTROL_TREE:
            m_pTree = new wxTreeCtrl(this, control.nId, pos, size, wxTR_HAS_BUTTONS | wxTR_SINGLE | wxBORDER_SIMPLE);
            break;
        case CONTROL_LIST:
            m_pMessageList = new wxListBox(this, control.nId, pos, size, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL);
            break;
        case CONTROL_PLACEHOLDER:
            m_pHelpPlaceholder = new wxButton(this, control.nId, "Help Window", pos, size);
            m_pHelpPlaceholder->Hide();
            break;
        }
    }
}

// Registers which controls each bar moves and sets its margins. m_bBarsReady is set only at the
// end, so OnSize does no layout while the bars are still unattached.
void CCodeEditorDialog::SetUpBars()
{
    m_barMessages.Attach(this, IDC_SPLIT_MESSAGES);
    m_barMessages.SetMargins(10, 10);
    m_barMessages.AddBefore(IDC_HELP_PLACEHOLDER);
    m_barMessages.AddBefore(IDC_SPLIT_TREE_EDIT);
    m_barMessages.AddBefore(IDC_CODE_EDIT);
    m_barMessages.AddAfter(IDC_MESSAGE_LIST);

    m_barTreeEdit.Attach(this, IDC_SPLIT_TREE_EDIT);
    m_barTreeEdit.SetMargins(0, 50);
    m_barTreeEdit.AddBefore(IDC_MACRO_TREE);
    m_barTreeEdit.AddBefore(IDC_SPLIT_TREE_HELP);
    m_barTreeEdit.AddBefore(IDC_HELP_PLACEHOLDER);
    m_barTreeEdit.AddAfter(IDC_CODE_EDIT);

    m_barTreeHelp.Attach(this, IDC_SPLIT_TREE_HELP);
    m_barTreeHelp.SetMargins(10, 10);
    m_barTreeHelp.AddBefore(IDC_MACRO_TREE);
    m_barTreeHelp.AddAfter(IDC_HELP_PLACEHOLDER);

    m_barTreeEdit.Relayout();
    m_barMessages.Relayout();
    m_barTreeHelp.Relayout();
    m_bBarsReady = true;
}

// Any id other than the first two yields the tree-help bar.
CSplitterBar& CCodeEditorDialog::GetBar(int nId)
{
    switch (nId) {
    case IDC_SPLIT_TREE_EDIT:
        return m_barTreeEdit;
    case IDC_SPLIT_MESSAGES:
        return m_barMessages;
    default:
        return m_barTreeHelp;
    }
}

// A zero-sized client area, as when minimised, is skipped so the stored split fractions are not
// applied to nothing.
void CCodeEditorDialog::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    if (client.x > 0 && client.y > 0 && m_bBarsReady) {
        LayOut(client.x, client.y);
    }
    event.Skip();
}

void CCodeEditorDialog::LayOut(int cx, int cy)
{
    wxWindow* const pMessagesBar = m_barMessages.GetWindow();
    const int hMessages = pMessagesBar->GetSize().y;
    pMessagesBar->SetSize(0, static_cast<int>(cy * m_dSplitY - hMessages / 2), cx - kOuterMargin, hMessages);

    wxWindow* const pTreeEditBar = m_barTreeEdit.GetWindow();
    const wxSize treeEdit = pTreeEditBar->GetSize();
    pTreeEditBar->SetSize(static_cast<int>(cx * m_dSplitX + treeEdit.x / 2), 0, treeEdit.x, treeEdit.y);

    wxWindow* const pTreeHelpBar = m_barTreeHelp.GetWindow();
    const int hTreeHelp = pTreeHelpBar->GetSize().y;
    pTreeHelpBar->SetSize(0, static_cast<int>(cy * m_dTreeSplitY - hTreeHelp / 2), cx - kOuterMargin, hTreeHelp);

    m_barTreeHelp.Relayout();
    m_barTreeEdit.Relayout();
    m_barMessages.Relayout();
    LayHelpPane();

    // Only the edges that face the panel's border are set here; the edges that face bars were set
    // by Relayout.
    SetEdges(m_pTree, {}, kOuterMargin, {}, {});
    SetEdges(m_pEdit, {}, kOuterMargin, cx - kOuterMargin, {});
    SetEdges(m_pMessageList, {}, {}, cx - kOuterMargin, cy - kOuterMargin);
}

// The pane is created on the first show only once the template controls exist; CreateHelpPane
// ignores later calls.
bool CCodeEditorDialog::Show(bool bShow)
{
    if (bShow && m_pHelpPlaceholder) {
        CreateHelpPane();
    }
    return wxPanel::Show(bShow);
}

// Idempotent. Help text stored by SetHelp before the pane existed is replayed into the new pane.
void CCodeEditorDialog::CreateHelpPane()
{
    if (m_pHelpPane) {
        return;
    }
    m_pHelpPane = new CCodeEditorHelpDialog(this, wxID_ANY, m_pHelpPlaceholder->GetPosition(),
                                            m_pHelpPlaceholder->GetSize());
    m_pHelpPane->Show();
    if (!m_strHelpText.empty()) {
        m_pHelpPane->SetHelpContent(m_strHelpText);
    }
}

CCodeEditorHelpDialog& CCodeEditorDialog::GetHelpPane()
{
    CreateHelpPane();
    return *m_pHelpPane;
}

void CCodeEditorDialog::LayHelpPane()
{
    if (m_pHelpPane) {
        m_pHelpPane->SetSize(m_pHelpPlaceholder->GetRect());
    }
}

// Stores the bar's new edge as a fraction of the client size, so later resizes keep the
// proportion: an edge at 200 in an 800-pixel-wide client gives 0.25. Ids that are not bars are
// passed on unhandled.
void CCodeEditorDialog::OnSplitterMoved(wxCommandEvent& event)
{
    const wxSize client = GetClientSize();
    switch (event.GetId()) {
    case IDC_SPLIT_TREE_EDIT:
        if (client.x > 0) {
            m_dSplitX = static_cast<double>(event.GetInt()) / client.x;
        }
        break;
    case IDC_SPLIT_MESSAGES:
        if (client.y > 0) {
            m_dSplitY = static_cast<double>(event.GetInt()) / client.y;
        }
        break;
    case IDC_SPLIT_TREE_HELP:
        if (client.y > 0) {
            m_dTreeSplitY = static_cast<double>(event.GetInt()) / client.y;
        }
        break;
    default:
        event.Skip();
        return;
    }
    LayHelpPane();
}

void CCodeEditorDialog::OnTimer(wxTimerEvent& event)
{
    OnTimerTick(event.GetId());
}

// Help follows the caret only while the edit has focus. A pending check runs once, after
// CHECK_DELAY_MS of no typing or caret movement as judged by HasElapsed, and is then cleared.
void CCodeEditorDialog::OnTimerTick(int nTimerId)
{
    switch (nTimerId) {
    case TIMER_HELP:
        if (wxWindow::FindFocus() == m_pEdit) {
            ShowHelpUnderCaret();
        }
        break;
    case TIMER_ROOT_LABEL:
        UpdateRootLabel();
        break;
    case TIMER_CHECK:
        if (m_bCheckPending && HasElapsed(Now(), m_dwLastActivity, CHECK_DELAY_MS)) {
            CheckProfile();
            m_bCheckPending = false;
        }
        break;
    default:
        break;
    }
}

// The text is kept even without a pane, both for replay by CreateHelpPane and for the change test
// in ShowHelpUnderCaret.
void CCodeEditorDialog::SetHelp(const std::string& help)
{
    if (m_pHelpPane) {
        m_pHelpPane->SetHelpContent(help);
    }
    m_strHelpText = help;
}

void CCodeEditorDialog::ShowHelpUnderCaret()
{
    const std::string help =
        HelpUnderCaret(m_colorTags, m_pEdit->GetModel().GetCaretPos(), m_macros, m_pDoc->GetFilePath());
    // Rewritten only when it changes, so the pane does not flicker while the caret stays.
    if (help != m_strHelpText) {
        SetHelp(help);
    }
}

// Node texts are converted back to code page 1251 to look names up in the tables. The root, the
// folders and references get NoHelpText; no selection clears the help.
void CCodeEditorDialog::OnTreeSelectionChanged(wxTreeEvent&)
{
    const wxTreeItemId item = m_pTree->GetSelection();
    std::string help;
    switch (GetNodeKind(item)) {
    case TREE_NODE_MACRO:
        help = MacroHelpByName(Utf8ToCp1251(m_pTree->GetItemText(item).utf8_string()), m_macros,
                               m_pDoc->GetFilePath());
        break;
    case TREE_NODE_GROUP:
        help = GroupHelp(Utf8ToCp1251(m_pTree->GetItemText(item).utf8_string()), m_groups);
        break;
    case TREE_NODE_NONE:
        break;
    default:
        help = NoHelpText();
        break;
    }
    SetHelp(help);
}

// Polled by its timer; the item is rewritten only when the path-derived label differs.
void CCodeEditorDialog::UpdateRootLabel()
{
    const wxString label = wxString::FromUTF8(RootLabel(m_pDoc->GetFilePath()));
    if (m_pTree->GetItemText(m_hRootItem) != label) {
        m_pTree->SetItemText(m_hRootItem, label);
    }
}

// Only the root shows a tooltip, the document's path, and only once there is one; vetoing
// suppresses the tooltip for every other node.
void CCodeEditorDialog::OnTreeToolTip(wxTreeEvent& event)
{
    if (GetNodeKind(event.GetItem()) == TREE_NODE_ROOT && !m_pDoc->GetFilePath().empty()) {
        event.SetToolTip(wxString::FromUTF8(m_pDoc->GetFilePath()));
    } else {
        event.Veto();
    }
}

// Undo is reset so the load itself cannot be undone. The profile is checked at once instead of
// waiting for the check timer.
void CCodeEditorDialog::LoadDocumentText()
{
    m_pEdit->SetText(m_pDoc->GetText(), true);
    m_pEdit->ResetUndo();
    m_pEdit->SetSelection(0, 0, true, true);
    CheckProfile();
}

// Both tag lists come from the same text. m_nColorTags counts only the sorted prefix before the
// first end tag, the part GetTextColor may search by halves.
void CCodeEditorDialog::RetokenizeText()
{
    const CColorEditModel& model = m_pEdit->GetModel();
    const std::string_view text(model.GetText(), model.GetTextLength());
    cmpl_StringToTags(text, m_pDoc->GetTags());
    cmpl_StringToTags(text, m_colorTags);
    m_nColorTags = TagsBeforeEnd(m_colorTags).size();
}

// The span is rebuilt from the list's current storage on every query, since retokenizing may move
// that storage.
void CCodeEditorDialog::OnGetTextColor(CTextColorEvent& event)
{
    GetTextColor(std::span<const Tag>(m_colorTags.data(), m_nColorTags), m_macros, m_references, event.GetQuery());
}

// Messages refer to the old text and are cleared; tables stay from the last compile until the
// pending check runs.
void CCodeEditorDialog::OnTextChanged(wxCommandEvent&)
{
    m_bCheckPending = true;
    m_dwLastActivity = Now();
    m_pMessageList->Clear();
    RetokenizeText();
    m_pDoc->TextEdited();
}

// Caret movement also postpones the pending check.
void CCodeEditorDialog::OnCaretMoved(wxCommandEvent&)
{
    m_dwLastActivity = Now();
}

// Compiles the text and writes the compiled profile beside the profile (removing an older
// one first); the messages, tables and code are kept, the tags handed back.
bool CCodeEditorDialog::CompileText(std::string_view text, TagList& tags)
{
    // The result returned is what writing the compiled profile reports; messages, tables and code
    // are taken either way.
    cmpl_RemoveCompiledProfile(m_pDoc->GetFilePath());
    CompileResult result = cmpl_CompileText(text, m_pDoc->GetFilePath());
    const bool bCompiled = cmpl_WriteCompiledProfile(m_pDoc->GetFilePath(), result);
    m_messages = std::move(result.messages);
    m_macros = std::move(result.macros);
    m_references = std::move(result.references);
    m_groups = std::move(result.groups);
    m_pDoc->GetCode() = std::move(result.code);
    tags = std::move(result.tags);
    return bCompiled;
}

// Tags are tokenized for colour from the same text just compiled. The tree is frozen while the
// planned edits run, so it redraws once, and nodes that stay keep their expansion and selection.
bool CCodeEditorDialog::CheckProfile()
{
    const CColorEditModel& model = m_pEdit->GetModel();
    const std::string_view text(model.GetText(), model.GetTextLength());
    TagList tags;
    const bool bCompiled = CompileText(text, tags);
    m_pDoc->GetTags() = std::move(tags);
    cmpl_StringToTags(text, m_colorTags);
    m_nColorTags = TagsBeforeEnd(m_colorTags).size();

    m_pTree->Freeze();
    CTreeControl control(*this);
    ApplyMacroTreeEdits(m_treeContent, PlanMacroTree(m_treeContent, m_macros, m_references), &control);
    m_pTree->Thaw();

    FillMessageList();
    // Names take their colours from the new tables.
    m_pEdit->Refresh(false);
    return bCompiled;
}

wxTreeItemId CCodeEditorDialog::AddTreeNode(const wxTreeItemId& parent, int nPosition, MacroTreeNodeKind nKind,
                                            const wxString& text)
{
    // The same picture is used for the normal and the selected state.
    const int nImage = ImageOf(nKind);
    return m_pTree->InsertItem(parent, nPosition, text, nImage, nImage, new CTreeNodeData(nKind));
}

// Finds the folder by the shared index with kTreeFolders; a kind no folder holds yields an invalid
// id.
wxTreeItemId CCodeEditorDialog::GetFolderOf(MacroTreeNodeKind nChild) const
{
    for (size_t i = 0; i < m_folderItems.size(); ++i) {
        if (kTreeFolders[i].nChild == nChild) {
            return m_folderItems[i];
        }
    }
    return {};
}

MacroTreeNodeKind CCodeEditorDialog::GetNodeKind(const wxTreeItemId& item) const
{
    // An invalid item or an item without data reads as no node.
    const auto* const pData = item.IsOk() ? static_cast<const CTreeNodeData*>(m_pTree->GetItemData(item)) : nullptr;
    return pData ? pData->GetKind() : TREE_NODE_NONE;
}

void CCodeEditorDialog::FillMessageList()
{
    m_pMessageList->Clear();
    if (m_messages.empty()) {
        return;
    }
    // Each line is formatted relative to the first message's time: first 5000 and second 5120 both
    // pass base 5000.
    const uint32_t nBase = m_messages.front().dwTime;
    wxArrayString lines;
    lines.reserve(m_messages.size());
    for (const CompilerMessage& message : m_messages) {
        lines.push_back(Shown(MessageLine(message, nBase)));
    }
    m_pMessageList->Append(lines);
}

void CCodeEditorDialog::OnMessageDoubleClick(wxCommandEvent&)
{
    const int nIndex = m_pMessageList->GetSelection();
    if (nIndex == wxNOT_FOUND || static_cast<size_t>(nIndex) >= m_messages.size()) {
        return;
    }
    const CompilerMessage& message = m_messages[nIndex];
    // A message with both offsets -1 has no place in the text to select.
    if (message.nStart == -1 && message.nEnd == -1) {
        return;
    }
    // Offsets in another file mean nothing in this edit, so only a warning is shown.
    if (message.strFile != m_pDoc->GetFilePath()) {
        CodeEditorPrompts().Warn(IncludedFileMessage(message.strFile));
        return;
    }
    // Offsets of an older text may lie beyond the current one.
    const int nLength = m_pEdit->GetModel().GetTextLength();
    const int nAnchor = std::clamp(message.nStart, 0, nLength);
    // The end offset is inclusive, hence +1: start 10 and end 14 select the five characters
    // 10..14, with both ends clamped to the text length.
    const int nCaret = std::clamp(message.nEnd + 1, 0, nLength);
    m_pEdit->SetSelection(nAnchor, nCaret, true, true);
    m_pEdit->SetFocus();
}

void CCodeEditorDialog::OnTreeActivated(wxTreeEvent& event)
{
    wxTreeItemId item = m_pTree->GetSelection();
    if (!item.IsOk()) {
        item = event.GetItem();
    }
    const MacroTreeNodeKind nKind = GetNodeKind(item);
    // Other nodes are passed on, so the tree keeps its default expand and collapse on activation.
    if (nKind != TREE_NODE_MACRO && nKind != TREE_NODE_REFERENCE) {
        event.Skip();
        return;
    }
    const std::string name = Utf8ToCp1251(m_pTree->GetItemText(item).utf8_string());
    // The name and a trailing space replace the selection, or are inserted at the caret when
    // nothing is selected.
    m_pEdit->ReplaceSelection(name + " ", true, true);
    m_pEdit->ScrollToCaret();
}

void CCodeEditorDialog::OnTreeBeginDrag(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // Only macros start a drag, and a drag already holding the capture is not restarted.
    if (GetNodeKind(item) != TREE_NODE_MACRO || HasCapture()) {
        return;
    }
    m_pTree->SelectItem(item);
    // The capture is held until OnLeftUp releases it with a second beep.
    CaptureMouse();
    m_beeper(1000, 100);
}

void CCodeEditorDialog::OnLeftUp(wxMouseEvent& event)
{
    if (!HasCapture()) {
        event.Skip();
        return;
    }
    ReleaseMouse();
    m_beeper(2000, 100);
}

// Handled with an empty body: the drag only holds the capture, so there is no state to reset when
// it is lost.
void CCodeEditorDialog::OnCaptureLost(wxMouseCaptureLostEvent&)
{
}

// Compiles the current text again rather than reusing the last check, so the written file matches
// what is shown.
void CCodeEditorDialog::ProgramDevice()
{
    wxBusyCursor wait;
    const CColorEditModel& model = m_pEdit->GetModel();
    const std::string_view text(model.GetText(), model.GetTextLength());
    TagList tags;
    const bool bCompiled = CompileText(text, tags);
    if (!bCompiled) {
        CodeEditorPrompts().Warn("Исправьте ошибки!");
        return;
    }
    const std::string compiledFile = cmpl_CompiledPath(m_pDoc->GetFilePath());
    // The programmer beside this program first, else on PATH; the path is its one argument, no shell.
    const char* const searchPath = std::getenv("PATH");
    // The programmer's executable is searched for beside this program first, then on PATH; an
    // unset PATH counts as empty.
    const std::string program = FindProgram("kestova", ExecutableDir(), searchPath ? searchPath : "");
    std::string error;
    // A program not found and a failed start both produce the same warning.
    if (program.empty() || !StartProgram(program, {compiledFile}, error)) {
        CodeEditorPrompts().Warn("Не удалось запустить программатор!");
    }
}
