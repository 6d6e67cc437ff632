// The code editor dialog under the display: tree, messages, background check, layout, programming.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "TempFolder.h"
#include "codeeditor/CodeEditorDialog.h"
#include "codeeditor/CodeEditorPrompts.h"
#include "compiler/Cp1251.h"

namespace {

// Converts control text to UTF-8 so it compares with the test's UTF-8 literals.
std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// The profile document: its path, text, tags and code, and how often it was told of an edit.
struct TestDocument final : ICodeDocument {
    std::string strFilePath;
    std::string strText;
    TagList tags = TagList(1);
    CodeBuffer code;
    int nEdits = 0;

    const std::string& GetFilePath() const override { return strFilePath; }
    const std::string& GetText() const override { return strText; }
    TagList& GetTags() override { return tags; }
    CodeBuffer& GetCode() override { return code; }
    // Counts TextEdited calls so a test can see that edits reach the document.
    void TextEdited() override { ++nEdits; }
};

// Records the warnings shown; more than nAllowed fails the test.
struct ScriptedPrompts final : ICodeEditorPrompts {
    void Warn(const std::string& text) override
    {
        asked.push_back(text);
        // The warning is recorded before the check, so a test can still read an unexpected warning
        // in asked.
        if (static_cast<int>(asked.size()) > nAllowed) {
            ADD_FAILURE() << "unexpected warning: " << text;
        }
    }
    std::vector<std::string> asked;
    int nAllowed = 0;
};

// The dialog in a frame, on a document of its own, with a clock the test advances.
struct EditorFixture : testing::Test {
    CTempFolder folder;
    ScriptedPrompts prompts;
    std::filesystem::path oldFolder = std::filesystem::current_path();
    // A fake tick count in milliseconds that the dialog's clock returns. Tests advance it by hand,
    // and it starts well above zero.
    uint32_t nNow = 100000;
    // Frequencies passed to the dialog's beeper, in call order.
    std::vector<int> beeps;
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "code editor", wxPoint(0, 0), wxSize(800, 600));
    std::vector<std::unique_ptr<TestDocument>> docs;

    EditorFixture() { SetCodeEditorPrompts(&prompts); }
    ~EditorFixture() override
    {
        // Destroying the frame takes its dialogs with it. wxYield lets the pending deletion run
        // before the prompts are unset and the working folder, which some tests change, is put
        // back.
        pFrame->Destroy();
        wxYield();
        SetCodeEditorPrompts(nullptr);
        std::filesystem::current_path(oldFolder);
    }

    // A dialog over the profile text; path empty for a profile never saved.
    CCodeEditorDialog& Open(const std::string& text, const std::string& path, wxWindow* pParent = nullptr)
    {
        docs.push_back(std::make_unique<TestDocument>());
        TestDocument& doc = *docs.back();
        doc.strFilePath = path;
        doc.strText = text;
        if (!path.empty()) {
            // A saved profile is written to disk with the same text, so the file the dialog
            // compiles exists.
            WriteBytes(path, text);
        }
        // The dialog's clock reads nNow, so its delays are measured against the test's own count.
        auto* const pDialog = new CCodeEditorDialog(&doc, [this] { return nNow; });
        pDialog->Create(pParent ? pParent : pFrame);
        // The beeper only records its frequency, so nothing sounds during a test.
        pDialog->SetBeeper([this](int nFrequency, int) { beeps.push_back(nFrequency); });
        pDialog->SetSize(pDialog->GetParent()->GetClientSize());
        pFrame->Show();
        // wxYield after loading lets queued events run, so the dialog has settled when Open
        // returns.
        pDialog->LoadDocumentText();
        wxYield();
        return *pDialog;
    }

    TestDocument& Doc(size_t i = 0) { return *docs[i]; }

    // The tree below the root as text: "Ссылки: L2 L1 | Макросы: [G] a b".
    static std::string Tree(CCodeEditorDialog& dialog)
    {
        wxTreeCtrl& tree = dialog.GetTree();
        std::string text;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId top = tree.GetFirstChild(dialog.GetRootItem(), cookie); top.IsOk();
             top = tree.GetNextChild(dialog.GetRootItem(), cookie)) {
            text += (text.empty() ? "" : " | ") + Utf8(tree.GetItemText(top)) + ":";
            wxTreeItemIdValue cookie2;
            for (wxTreeItemId item = tree.GetFirstChild(top, cookie2); item.IsOk(); item = tree.GetNextChild(top, cookie2)) {
                // References are listed flat. Every other top node holds groups, shown in
                // brackets, each followed by its macros.
                if (top == dialog.GetReferencesItem()) {
                    text += " " + Utf8(tree.GetItemText(item));
                    continue;
                }
                text += " [" + Utf8(tree.GetItemText(item)) + "]";
                wxTreeItemIdValue cookie3;
                for (wxTreeItemId macro = tree.GetFirstChild(item, cookie3); macro.IsOk();
                     macro = tree.GetNextChild(item, cookie3)) {
                    text += " " + Utf8(tree.GetItemText(macro));
                }
            }
        }
        return text;
    }

    static std::vector<std::string> Lines(CCodeEditorDialog& dialog)
    {
        std::vector<std::string> lines;
        for (unsigned i = 0; i < dialog.GetMessageList().GetCount(); ++i) {
            lines.push_back(Utf8(dialog.GetMessageList().GetString(i)));
        }
        return lines;
    }

    // Searches only the direct children of parent; an invalid id means no match.
    static wxTreeItemId FindItem(CCodeEditorDialog& dialog, const wxTreeItemId& parent, const std::string& text)
    {
        wxTreeCtrl& tree = dialog.GetTree();
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie)) {
            if (Utf8(tree.GetItemText(item)) == text) {
                return item;
            }
        }
        return {};
    }

    static void Type(CCodeEditorDialog& dialog, const std::string& text)
    {
        dialog.GetEdit().ReplaceSelection(text, true, true);
    }

    // Builds the double click a list box would send, with the index in the event's int, and
    // delivers it through the list's own handler chain.
    void DoubleClickMessage(CCodeEditorDialog& dialog, int nIndex)
    {
        dialog.GetMessageList().SetSelection(nIndex);
        wxCommandEvent event(wxEVT_LISTBOX_DCLICK, IDC_MESSAGE_LIST);
        event.SetInt(nIndex);
        event.SetEventObject(&dialog.GetMessageList());
        dialog.GetMessageList().GetEventHandler()->ProcessEvent(event);
    }

    void SendTreeEvent(CCodeEditorDialog& dialog, wxEventType type, const wxTreeItemId& item)
    {
        wxTreeEvent event(type, &dialog.GetTree(), item);
        dialog.GetTree().GetEventHandler()->ProcessEvent(event);
    }
};

using CodeEditor = EditorFixture;

// Group G holds b before a, and the references come L2 then L1. The tree must therefore sort the
// macros but keep the references in table order.
const char* const kGroupedProfile =
    "##G \"G\"\n"
    "b { 1 }\n"
    "a { 2 }\n"
    "L2: a\n"
    "L1: b L2 L1\n";

TEST_F(CodeEditor, TreeShowsReferencesInTableOrderAndSortedMacros)
{
    CCodeEditorDialog& dialog = Open(kGroupedProfile, folder.Path("dev.ev"));
    EXPECT_EQ(Tree(dialog), "Ссылки: L2 L1 | Макросы: [G] a b");
    EXPECT_TRUE(dialog.GetTree().IsExpanded(dialog.GetRootItem()));

    wxImageList* const pImages = dialog.GetTree().GetImageList();
    ASSERT_NE(pImages, nullptr);
    // Six icons. The checks below tie the root, the macros node, a macro, a reference and a group
    // to indices 0, 1, 2, 3 and 5.
    EXPECT_EQ(pImages->GetImageCount(), 6);
    wxTreeCtrl& tree = dialog.GetTree();
    const wxTreeItemId group = FindItem(dialog, dialog.GetMacrosItem(), "G");
    EXPECT_EQ(tree.GetItemImage(dialog.GetRootItem()), 0);
    EXPECT_EQ(tree.GetItemImage(dialog.GetMacrosItem()), 1);
    EXPECT_EQ(tree.GetItemImage(FindItem(dialog, group, "a")), 2);
    EXPECT_EQ(tree.GetItemImage(FindItem(dialog, dialog.GetReferencesItem(), "L1")), 3);
    EXPECT_EQ(tree.GetItemImage(group), 5);
}

TEST_F(CodeEditor, NextCheckMovesMacrosAndKeepsExpandedNodesAndSelection)
{
    CCodeEditorDialog& dialog = Open("##G \"G1\"\nx { 1 }\ny { 2 }\n##G \"G2\"\nz { 3 }\nw { 4 }\n", folder.Path("dev.ev"));
    ASSERT_EQ(Tree(dialog), "Ссылки: | Макросы: [G1] x y [G2] w z");
    wxTreeCtrl& tree = dialog.GetTree();
    const wxTreeItemId g2 = FindItem(dialog, dialog.GetMacrosItem(), "G2");
    const wxTreeItemId w = FindItem(dialog, g2, "w");
    tree.Expand(dialog.GetMacrosItem());
    tree.Expand(g2);
    tree.SelectItem(w);

    // y moves to G2, G1 loses its last macro, a macro outside any group appears first.
    dialog.GetEdit().SetText("free { 0 }\n##G \"G2\"\nz { 3 }\nw { 4 }\ny { 2 }\n");
    // The check runs at once rather than waiting on the clock.
    dialog.CheckProfile();
    EXPECT_EQ(Tree(dialog), "Ссылки: | Макросы: [] free [G2] w y z");
    EXPECT_TRUE(tree.IsExpanded(g2)) << "the node that stayed keeps its expansion";
    EXPECT_EQ(tree.GetSelection(), w) << "and the selection";
    ASSERT_EQ(dialog.GetTreeContent().arrGroups.size(), 2u);
    EXPECT_EQ(dialog.GetTreeContent().arrGroups[0].strText, "");
    // The surviving group keeps its original control item; only the nodes that changed are
    // replaced.
    EXPECT_EQ(wxTreeItemId(dialog.GetTreeContent().arrGroups[1].hItem), g2);
}

TEST_F(CodeEditor, RootLabelAndTipFollowThePath)
{
    CCodeEditorDialog& dialog = Open("a { 1 }\n", "");
    // An unsaved profile shows the untitled label. The last message, after its 8-character prefix,
    // asks for a save.
    dialog.OnTimerTick(TIMER_ROOT_LABEL);
    EXPECT_EQ(Utf8(dialog.GetTree().GetItemText(dialog.GetRootItem())), "Профиль (без названия)");
    EXPECT_EQ(Lines(dialog).back().substr(8), "Компиляция невозможна. Сохраните профиль.");

    // What Save As leaves behind: the document's new path.
    Doc().strFilePath = folder.Path("Склад 2.ev");
    dialog.OnTimerTick(TIMER_ROOT_LABEL);
    // The label shows the file name without its folder and extension.
    EXPECT_EQ(Utf8(dialog.GetTree().GetItemText(dialog.GetRootItem())), "Профиль: Склад 2");

    wxTreeEvent tip(wxEVT_TREE_ITEM_GETTOOLTIP, &dialog.GetTree(), dialog.GetRootItem());
    dialog.GetTree().GetEventHandler()->ProcessEvent(tip);
    // Only the root offers a tooltip, and it holds the full path.
    EXPECT_TRUE(tip.IsAllowed());
    EXPECT_EQ(Utf8(tip.GetLabel()), folder.Path("Склад 2.ev"));
    wxTreeEvent noTip(wxEVT_TREE_ITEM_GETTOOLTIP, &dialog.GetTree(), dialog.GetMacrosItem());
    dialog.GetTree().GetEventHandler()->ProcessEvent(noTip);
    EXPECT_FALSE(noTip.IsAllowed());
}

// The index of the first message that fits.
template <typename Predicate>
int FindMessage(const MessageList& messages, Predicate fits)
{
    for (size_t i = 0; i < messages.size(); ++i) {
        if (fits(messages[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST_F(CodeEditor, MessageLinesStartAtZeroAndDoubleClickShowsThePlace)
{
    WriteBytes(folder.Path("inc.ev"), "INC { 1 }\n");
    const std::string text = "#F \"inc.ev\"\na { 1 }\na zz\n";
    CCodeEditorDialog& dialog = Open(text, folder.Path("dev.ev"));
    const std::vector<std::string> lines = Lines(dialog);
    ASSERT_EQ(lines.size(), dialog.GetMessages().size());
    // Every line has a dot at position 2 and "> " at position 6; the first line's prefix is
    // "00.000> ".
    EXPECT_EQ(lines[0].substr(0, 8), "00.000> ");
    for (const std::string& line : lines) {
        EXPECT_EQ(line.substr(2, 1) + line.substr(6, 2), ".> ") << line;
    }
    // A message with no place in the text has negative nStart and nEnd. The first message with a
    // place must lie in the document's own file.
    const int nUntied = FindMessage(dialog.GetMessages(), [](const CompilerMessage& m) { return m.nStart < 0 && m.nEnd < 0; });
    const int nHere = FindMessage(dialog.GetMessages(), [](const CompilerMessage& m) { return m.nStart >= 0; });
    ASSERT_GE(nUntied, 0);
    ASSERT_GE(nHere, 0);
    ASSERT_EQ(dialog.GetMessages()[nHere].strFile, Doc().strFilePath);

    CColorEdit& edit = dialog.GetEdit();
    DoubleClickMessage(dialog, nUntied);
    EXPECT_FALSE(edit.HasSelection()) << "an untied message does nothing";
    EXPECT_TRUE(prompts.asked.empty());

    DoubleClickMessage(dialog, nHere);
    // Double-clicking a placed message selects its span and leaves the caret at its end.
    EXPECT_EQ(edit.GetSelectedText(), "zz");
    EXPECT_EQ(edit.GetModel().GetCaretPos(), static_cast<int>(text.find("zz")) + 2);

    // Now the fault lies in the included file, which the editor does not show. The dialog warns
    // once with that file's path instead.
    WriteBytes(folder.Path("inc.ev"), "INC { 1 }\nqq\n");
    edit.SetText("#F \"inc.ev\"\n");
    dialog.CheckProfile();
    const int nIncluded = FindMessage(dialog.GetMessages(), [](const CompilerMessage& m) { return m.nStart >= 0; });
    ASSERT_GE(nIncluded, 0);
    prompts.nAllowed = 1;
    DoubleClickMessage(dialog, nIncluded);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0], "Ошибка находится в подключаемом файле и не может быть отображена.\r\nИмя файла: \"" +
                                    folder.Path("inc.ev") + "\"");
}

TEST_F(CodeEditor, BackgroundCheckRunsThreeSecondsAfterTheLastChange)
{
    CCodeEditorDialog& dialog = Open("a { 1 }\n", folder.Path("dev.ev"));
    // A first tick fills the message list, so the change below has something to clear.
    dialog.OnTimerTick(TIMER_CHECK);
    ASSERT_FALSE(Lines(dialog).empty());

    dialog.GetEdit().SetSelection(0, 0, false, false);
    Type(dialog, "new { 5 }\n");
    EXPECT_TRUE(Lines(dialog).empty()) << "a change empties the list at once";
    EXPECT_EQ(Doc().tags[0].strText, "new") << "and re-tokenizes into the document's tags";
    EXPECT_GT(Doc().nEdits, 0) << "and tells the document";
    EXPECT_EQ(Tree(dialog), "Ссылки: | Макросы: [] a");

    // A caret move two seconds after the change restarts the wait. Two more seconds on, the tick
    // still does nothing. Only at 3001 ms after the caret move does the check run and the tree
    // pick up new.
    nNow += 2000;
    wxCommandEvent caret(UWM_CARET_MOVED, IDC_CODE_EDIT);
    dialog.GetEventHandler()->ProcessEvent(caret);
    nNow += 2000;
    dialog.OnTimerTick(TIMER_CHECK);
    EXPECT_TRUE(Lines(dialog).empty()) << "a caret move put the check off";
    nNow += 1001;
    dialog.OnTimerTick(TIMER_CHECK);
    EXPECT_FALSE(Lines(dialog).empty());
    EXPECT_EQ(Tree(dialog), "Ссылки: | Макросы: [] a new");
    EXPECT_FALSE(dialog.IsCheckPending());
}

TEST_F(CodeEditor, BackgroundCheckSurvivesTheWrapOfTheTickCount)
{
    // The clock starts 1000 ticks below the 32-bit limit and wraps to 1499 after 2500 more. The
    // test expects 2500 ms since the change to count as too soon and 3100 ms as enough, across the
    // wrap.
    nNow = 0xFFFFFFFFu - 1000;
    CCodeEditorDialog& dialog = Open("a { 1 }\n", folder.Path("dev.ev"));
    Type(dialog, "b { 2 }\n");
    nNow += 2500;  // wraps past zero
    dialog.OnTimerTick(TIMER_CHECK);
    EXPECT_TRUE(Lines(dialog).empty());
    nNow += 600;
    dialog.OnTimerTick(TIMER_CHECK);
    EXPECT_FALSE(Lines(dialog).empty());
}

TEST_F(CodeEditor, RealKeyEmptiesTheListAndTheTimerBringsItBack)
{
    CCodeEditorDialog& dialog = Open("a { 1 }\n", folder.Path("dev.ev"));
    ASSERT_FALSE(Lines(dialog).empty());
    pFrame->Raise();
    // Real input: the simulator moves into the edit, clicks and types, and the loop gives the
    // events up to half a second to arrive.
    wxUIActionSimulator sim;
    sim.MouseMove(dialog.GetEdit().ClientToScreen(wxPoint(60, 5)));
    wxYield();
    sim.MouseClick();
    wxYield();
    sim.Char('x');
    for (int i = 0; i < 50 && !Lines(dialog).empty(); ++i) {
        wxMilliSleep(10);
        wxYield();
    }
    EXPECT_TRUE(Lines(dialog).empty());
    EXPECT_NE(std::string(dialog.GetEdit().GetText()).find('x'), std::string::npos);
    // Past the delay, the dialog's real timer is left to run the check, within about a second.
    nNow += CHECK_DELAY_MS + 1;
    // The dialog's own check timer (every 100 ms) runs the check.
    for (int i = 0; i < 100 && Lines(dialog).empty(); ++i) {
        wxMilliSleep(10);
        wxYield();
    }
    EXPECT_FALSE(Lines(dialog).empty());
}

TEST_F(CodeEditor, ColoursDoNotDependOnWhatOthersPutIntoTheDocumentsTags)
{
    const std::string text = "M { 1 }\nL:\n#S 0 M + L #.\n";
    CCodeEditorDialog& dialog = Open(text, folder.Path("dev.ev"));
    // The form binding and other compiles refill the document's list; its old storage is gone.
    TagList().swap(Doc().tags);
    // The document's old storage was freed by the swap. Refilling it with tags for "x" leaves it
    // unlike the text the dialog shows.
    cmpl_StringToTags("x", Doc().tags);
    TextColorQuery query;
    query.nPos = static_cast<int>(text.find("M +"));
    CTextColorEvent event(UWM_GET_TEXT_COLOR, IDC_CODE_EDIT, &query);
    dialog.GetEventHandler()->ProcessEvent(event);
    // M still gets the macro colour with a one-character run, so the dialog answers from its own
    // tags rather than the document's.
    EXPECT_EQ(query.crText, MakeColorRef(30, 30, 30)) << "a macro use";
    EXPECT_EQ(query.nRunLength, 1);
}

TEST_F(CodeEditor, TreeDoubleClickInsertsTheNameAsOneUndoStep)
{
    CCodeEditorDialog& dialog = Open(kGroupedProfile, folder.Path("dev.ev"));
    CColorEdit& edit = dialog.GetEdit();
    const std::string before = edit.GetText();
    edit.SetSelection(0, 2, false, false);  // "##" is replaced
    wxTreeCtrl& tree = dialog.GetTree();
    const wxTreeItemId a = FindItem(dialog, FindItem(dialog, dialog.GetMacrosItem(), "G"), "a");
    tree.SelectItem(a);
    SendTreeEvent(dialog, wxEVT_TREE_ITEM_ACTIVATED, a);
    // Activating a macro replaces the selection with its name and a space.
    EXPECT_EQ(std::string(edit.GetText()), "a " + before.substr(2));

    const wxTreeItemId l1 = FindItem(dialog, dialog.GetReferencesItem(), "L1");
    tree.SelectItem(l1);
    SendTreeEvent(dialog, wxEVT_TREE_ITEM_ACTIVATED, l1);
    EXPECT_EQ(std::string(edit.GetText()), "a L1 " + before.substr(2));

    // Each insertion undoes as one step, back to the original text.
    edit.Undo();
    EXPECT_EQ(std::string(edit.GetText()), "a " + before.substr(2));
    edit.Undo();
    EXPECT_EQ(std::string(edit.GetText()), before);

    const std::string now = edit.GetText();
    tree.SelectItem(dialog.GetMacrosItem());
    SendTreeEvent(dialog, wxEVT_TREE_ITEM_ACTIVATED, dialog.GetMacrosItem());
    EXPECT_EQ(std::string(edit.GetText()), now) << "other nodes insert nothing";
}

TEST_F(CodeEditor, DraggingAMacroBeepsTwiceAndDropsNothing)
{
    CCodeEditorDialog& dialog = Open(kGroupedProfile, folder.Path("dev.ev"));
    const std::string before = dialog.GetEdit().GetText();
    const wxTreeItemId group = FindItem(dialog, dialog.GetMacrosItem(), "G");
    // A group node is not dragged, so nothing beeps.
    SendTreeEvent(dialog, wxEVT_TREE_BEGIN_DRAG, group);
    EXPECT_TRUE(beeps.empty()) << "only macros are dragged";

    const wxTreeItemId b = FindItem(dialog, group, "b");
    // Starting a drag on a macro selects it and captures the mouse. The release ends the capture
    // with beeps at 1000 then 2000, and the text stays as it was.
    SendTreeEvent(dialog, wxEVT_TREE_BEGIN_DRAG, b);
    EXPECT_EQ(dialog.GetTree().GetSelection(), b);
    EXPECT_TRUE(dialog.HasCapture());
    wxMouseEvent up(wxEVT_LEFT_UP);
    dialog.GetEventHandler()->ProcessEvent(up);
    EXPECT_FALSE(dialog.HasCapture());
    EXPECT_EQ(beeps, (std::vector<int>{1000, 2000}));
    EXPECT_EQ(std::string(dialog.GetEdit().GetText()), before);
}

TEST_F(CodeEditor, BarsFollowTheDialogSize)
{
    CCodeEditorDialog& dialog = Open(kGroupedProfile, folder.Path("dev.ev"));
    dialog.SetSize(800, 600);
    wxWindow* const pTreeBar = dialog.GetBar(IDC_SPLIT_TREE_HELP).GetWindow();
    const int h = pTreeBar->GetSize().y;
    // The tree bar is centred on 60% of the height, 360 - h/2 at 600. The edit, message list and
    // tree keep 7 px from the dialog's edges.
    EXPECT_EQ(pTreeBar->GetPosition().y, static_cast<int>(600 * 0.6 - h / 2));
    EXPECT_EQ(dialog.GetEdit().GetRect().GetRight() + 1, 800 - 7);
    EXPECT_EQ(dialog.GetMessageList().GetRect().GetBottom() + 1, 600 - 7);
    EXPECT_EQ(dialog.GetTree().GetPosition().y, 7);

    // Drag the bar under the tree to y = 300.
    const auto mouse = [&](wxEventType type, int y) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(20, y));
        pTreeBar->GetEventHandler()->ProcessEvent(event);
    };
    // Positions are in the bar's coordinates. Grabbing at 1 and moving to 1 + 300 - y gives the
    // offset that puts the bar's top at 300, half of 600.
    const int nGrab = 1;
    mouse(wxEVT_LEFT_DOWN, nGrab);
    mouse(wxEVT_MOTION, nGrab + 300 - pTreeBar->GetPosition().y);
    mouse(wxEVT_LEFT_UP, nGrab + 300 - pTreeBar->GetPosition().y);
    EXPECT_EQ(pTreeBar->GetPosition().y, 300);
    EXPECT_DOUBLE_EQ(dialog.GetTreeSplitY(), 0.5);

    // The split is kept as a fraction, so at 800 high the bar centres on 400.
    dialog.SetSize(800, 800);
    EXPECT_EQ(pTreeBar->GetPosition().y, 400 - h / 2);
    EXPECT_EQ(dialog.GetTree().GetRect().GetBottom() + 1, 400 - h / 2) << "the tree ends at the bar";
    EXPECT_EQ(dialog.GetHelpPlaceholder().GetPosition().y, 400 - h / 2 + h) << "the help pane starts after it";
    EXPECT_EQ(dialog.GetHelpPane().GetRect(), dialog.GetHelpPlaceholder().GetRect());
}

TEST_F(CodeEditor, TreeSelectionPutsTheMacroHelpIntoThePane)
{
    CCodeEditorDialog& dialog = Open(Utf8ToCp1251("/*! Громкость */\nVOL { 5 }\n"), folder.Path("dev.ev"));
    CCodeEditorHelpDialog& pane = dialog.GetHelpPane();
    // The web pane loads on its own schedule; up to 20 s is allowed for its page.
    ASSERT_TRUE(pane.WaitForPage(std::chrono::seconds(20)));
    const wxTreeItemId vol = FindItem(dialog, FindItem(dialog, dialog.GetMacrosItem(), ""), "VOL");
    ASSERT_TRUE(vol.IsOk());
    dialog.GetTree().SelectItem(vol);
    // 23 bytes is the UTF-8 length of the heading with the name: 12 for the six Cyrillic letters
    // and 11 for the rest.
    EXPECT_EQ(Cp1251ToUtf8(dialog.GetHelpText()).substr(0, 23), "Макрос <b>VOL</b>");
    // The script reads what the page shows, so the help is checked in the web view and not only in
    // the dialog's string.
    const std::optional<std::string> shown = pane.RunScript("document.getElementById('help_body').innerHTML");
    ASSERT_TRUE(shown.has_value());
    EXPECT_NE(shown->find("Громкость"), std::string::npos) << *shown;
    EXPECT_NE(shown->find("{ 5 }"), std::string::npos) << *shown;

    dialog.GetTree().SelectItem(dialog.GetReferencesItem());
    EXPECT_EQ(Cp1251ToUtf8(dialog.GetHelpText()), "Справка по элементу отсутствует");
}

TEST_F(CodeEditor, HelpTimerFollowsTheCaretWhileTheEditHasTheFocus)
{
    const std::string text = "VOL { 5 }\n#S 0 VOL #.\n";
    CCodeEditorDialog& dialog = Open(text, folder.Path("dev.ev"));
    CColorEdit& edit = dialog.GetEdit();
    pFrame->Raise();
    edit.SetFocus();
    // Focus arrives through the event loop, so the test waits up to a second for it.
    for (int i = 0; i < 100 && wxWindow::FindFocus() != &edit; ++i) {
        wxMilliSleep(10);
        wxYield();
    }
    ASSERT_EQ(wxWindow::FindFocus(), &edit);

    // The caret goes first on the second VOL, the use inside #S, then on the number 5, which has
    // no help.
    const int nUse = static_cast<int>(text.rfind("VOL"));
    edit.SetSelection(nUse, nUse, false, false);
    dialog.OnTimerTick(TIMER_HELP);
    EXPECT_EQ(Cp1251ToUtf8(dialog.GetHelpText()).substr(0, 23), "Макрос <b>VOL</b>");
    edit.SetSelection(0, 0, false, false);
    edit.SetSelection(static_cast<int>(text.find('5')), static_cast<int>(text.find('5')), false, false);
    dialog.OnTimerTick(TIMER_HELP);
    EXPECT_EQ(Cp1251ToUtf8(dialog.GetHelpText()), "Справка по элементу отсутствует");

    dialog.GetTree().SetFocus();
    for (int i = 0; i < 100 && wxWindow::FindFocus() == &edit; ++i) {
        wxMilliSleep(10);
        wxYield();
    }
    // With the tree focused, the tick leaves the help as it was, so the caret on VOL does not
    // bring the macro help back.
    edit.SetSelection(nUse, nUse, false, false);
    dialog.OnTimerTick(TIMER_HELP);
    EXPECT_EQ(Cp1251ToUtf8(dialog.GetHelpText()), "Справка по элементу отсутствует") << "only while the edit has the focus";
}

// A stand-in for the programmer that writes its arguments, one a line, after their count.
void WriteArgsRecorder(const std::string& path, const std::string& out)
{
    // The script writes to a .tmp file and renames it, so AwaitFile never reads it half written.
    WriteBytes(path, "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" + out + ".tmp\"\nmv \"" +
                         out + ".tmp\" \"" + out + "\"\n");
    ::chmod(path.c_str(), 0755);
}

std::string AwaitFile(const std::string& path)
{
    // Polls up to 5 s for the file to appear, since the programmer runs as a separate process.
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ReadBytes(path);
}

// Puts a folder in front of PATH for one test.
struct PathPrefix {
    std::string strOld = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The old PATH is saved on construction and restored on destruction, whatever was set in
    // between.
    explicit PathPrefix(const std::string& folder) { ::setenv("PATH", (folder + ":" + strOld).c_str(), 1); }
    ~PathPrefix() { ::setenv("PATH", strOld.c_str(), 1); }
};

TEST_F(CodeEditor, ProgramDeviceStartsTheProgrammerWithThePathAsOneArgument)
{
    std::filesystem::create_directories(folder.Path("bin"));
    const std::string out = folder.Path("args.txt");
    // The recorder goes into bin under the name kestova, which the dialog finds through PATH.
    WriteArgsRecorder(folder.Path("bin/kestova"), out);
    PathPrefix path(folder.Path("bin"));

    // A folder name with a space, a semicolon and $(id) shows that the path reaches the program as
    // one literal argument, neither split nor expanded.
    std::filesystem::create_directories(folder.Path("my profiles; $(id)"));
    const std::string profile = folder.Path("my profiles; $(id)/panel 3.ev");
    CCodeEditorDialog& dialog = Open("##T \"p\" ##V 1 #S 0 7 #.\n", profile);
    // The working folder moves to /, so the argument must be an absolute path.
    std::filesystem::current_path("/");
    dialog.ProgramDevice();
    EXPECT_TRUE(prompts.asked.empty());
    // One argument: the compiled profile's path, with .ev turned into .evc.
    EXPECT_EQ(AwaitFile(out), "1\n" + folder.Path("my profiles; $(id)/panel 3.evc") + "\n");
    EXPECT_TRUE(std::filesystem::exists(folder.Path("my profiles; $(id)/panel 3.evc")));
}

TEST_F(CodeEditor, ProgramDeviceRefusesAnUnsavedOrFaultyProfileAndReportsAMissingProgrammer)
{
    prompts.nAllowed = 3;
    CCodeEditorDialog& unsaved = Open("##V 1 #S 0 7 #.\n", "");
    unsaved.ProgramDevice();
    CCodeEditorDialog& faulty = Open("zz\n", folder.Path("f.ev"));
    faulty.ProgramDevice();
    // An unsaved profile and one with errors are refused with the same warning.
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"Исправьте ошибки!", "Исправьте ошибки!"}));

    // The prefix object saves the old PATH to restore at the end. PATH is then set to the empty
    // folder alone, so no programmer can be found.
    PathPrefix path(folder.Path("nowhere"));
    ::setenv("PATH", folder.Path("nowhere").c_str(), 1);
    CCodeEditorDialog& good = Open("##V 1 #S 0 7 #.\n", folder.Path("g.ev"));
    good.ProgramDevice();
    ASSERT_EQ(prompts.asked.size(), 3u);
    EXPECT_EQ(prompts.asked[2], "Не удалось запустить программатор!");
    EXPECT_TRUE(std::filesystem::exists(folder.Path("g.evc"))) << "the compiled profile stays written";
}

TEST_F(CodeEditor, EachProfileCompilesAgainstItsOwnFolder)
{
    for (const char* name : {"one", "two"}) {
        std::filesystem::create_directories(folder.Path(name));
        WriteBytes(folder.Path(std::string(name) + "/common.ev"),
                   std::string(name == std::string("one") ? "FROM_ONE" : "FROM_TWO") + " { 1 }\n");
    }
    const std::string text = "#F \"common.ev\"\n";
    // The second dialog gets a panel of its own as parent, so both live in the one frame.
    wxPanel* const pSecond = new wxPanel(pFrame, wxID_ANY, wxPoint(0, 0), wxSize(800, 600));
    CCodeEditorDialog& first = Open(text, folder.Path("one/dev.ev"));
    CCodeEditorDialog& second = Open(text, folder.Path("two/dev.ev"), pSecond);

    // The current folder is the first profile's while the second one's hidden editor checks.
    std::filesystem::current_path(folder.Path("one"));
    Type(second, " ");
    nNow += CHECK_DELAY_MS + 1;
    // The second profile includes the common.ev beside it, not the one in the current folder.
    second.OnTimerTick(TIMER_CHECK);
    EXPECT_EQ(Tree(second), "Ссылки: | Макросы: [] FROM_TWO");
    std::filesystem::current_path(folder.Path("two"));
    // The first profile, checked while the current folder is the second's, still finds FROM_ONE.
    first.CheckProfile();
    EXPECT_EQ(Tree(first), "Ссылки: | Макросы: [] FROM_ONE");
}

}  // namespace
