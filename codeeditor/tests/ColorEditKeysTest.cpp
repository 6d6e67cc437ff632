// The key table, typed characters, indentation and the clipboard texts.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ColorEditTestHost.h"

namespace {

struct KeysFixture : testing::Test {
    CRecordingHost host;
    std::unique_ptr<CColorEditModel> model = std::make_unique<CColorEditModel>(&host);

    // A fresh control of 50 x 11 cells holding text, with the history reset.
    void Load(const std::string& text, int nAnchor, int nCaret)
    {
        model = std::make_unique<CColorEditModel>(&host);
        model->SetCellSize(8, 16);
        model->OnSize(49 * 8, 10 * 16);
        ASSERT_TRUE(model->SetText(text));
        model->ResetUndo();
        model->SetSelection(nAnchor, nCaret, false, false);
    }
};

using KeyTable = KeysFixture;
using TypedCharacters = KeysFixture;
using BlockIndentation = KeysFixture;
using ClipboardText = KeysFixture;

TEST_F(KeyTable, MovesTheCaretAndAnchor)
{
    struct Case {
        const char* name;
        std::string text;
        int nAnchor;
        int nCaret;
        ColorEditKey key;
        bool bCtrl;
        bool bShift;
        int nExpectedAnchor;
        int nExpectedCaret;
    };
    const std::string lines = "first line\nab\nthird line";
    const std::vector<Case> cases = {
        {"Left moves one back", "abc", 2, 2, KEY_LEFT, false, false, 1, 1},
        {"Left at the start stays", "abc", 0, 0, KEY_LEFT, false, false, 0, 0},
        {"Left with a selection goes to its start", "abcdef", 4, 1, KEY_LEFT, false, false, 1, 1},
        {"Shift+Left extends", "abcdef", 4, 3, KEY_LEFT, false, true, 4, 2},
        {"Ctrl+Left goes to the word start", "abc def", 6, 6, KEY_LEFT, true, false, 4, 4},
        {"Ctrl+Shift+Left extends by a word", "abc def", 7, 7, KEY_LEFT, true, true, 7, 4},
        {"Right moves one on", "abc", 1, 1, KEY_RIGHT, false, false, 2, 2},
        {"Right at the end stays", "abc", 3, 3, KEY_RIGHT, false, false, 3, 3},
        {"Right with a selection goes to its end", "abcdef", 4, 1, KEY_RIGHT, false, false, 4, 4},
        {"Shift+Right extends", "abcdef", 1, 2, KEY_RIGHT, false, true, 1, 3},
        {"Home goes to the line start", lines, 12, 12, KEY_HOME, false, false, 11, 11},
        {"Shift+Home keeps the anchor", lines, 13, 13, KEY_HOME, false, true, 13, 11},
        {"Ctrl+Home goes to the text start", lines, 20, 20, KEY_HOME, true, false, 0, 0},
        {"End goes to the line end", lines, 2, 2, KEY_END, false, false, 10, 10},
        {"Ctrl+End goes to the text end", lines, 2, 2, KEY_END, true, false, 24, 24},
        {"Ctrl+Shift+End selects to the text end", lines, 2, 2, KEY_END, true, true, 2, 24},
        {"Down drops a selection without Shift", lines, 0, 3, KEY_DOWN, false, false, 11, 11},
        {"Shift+Down keeps the anchor", lines, 0, 0, KEY_DOWN, false, true, 0, 11},
        {"Up on the first line stays on it", lines, 0, 0, KEY_UP, false, false, 0, 0},
        {"Page Down clamps to the last line", lines, 0, 0, KEY_PAGE_DOWN, false, false, 14, 14},
    };
    for (const Case& c : cases) {
        Load(c.text, c.nAnchor, c.nCaret);
        // Every listed key must report exactly one caret move to the host, including keys that
        // leave the caret where it was.
        const int nMoved = host.nCaretMoved;
        EXPECT_TRUE(model->OnKeyDown(c.key, c.bCtrl, c.bShift)) << c.name;
        EXPECT_EQ(model->GetAnchorPos(), c.nExpectedAnchor) << c.name;
        EXPECT_EQ(model->GetCaretPos(), c.nExpectedCaret) << c.name;
        EXPECT_EQ(host.nCaretMoved, nMoved + 1) << c.name;
    }
}

TEST_F(KeyTable, UpAndDownReturnToTheirColumnAfterAShortLine)
{
    Load("long line one\nab\nlong line three", 9, 9);
    model->OnKeyDown(KEY_RIGHT, false, false);  // column 10 becomes the desired column
    model->OnKeyDown(KEY_DOWN, false, false);
    EXPECT_EQ(model->GetCaretPos(), 16) << "end of the short line";
    EXPECT_EQ(model->GetCaretColumn(), 2);
    model->OnKeyDown(KEY_DOWN, false, false);
    EXPECT_EQ(model->GetCaretColumn(), 10);
    EXPECT_EQ(model->GetCaretLine(), 2);
    model->OnKeyDown(KEY_UP, false, false);
    model->OnKeyDown(KEY_UP, false, false);
    EXPECT_EQ(model->GetCaretPos(), 10);
}

// Ctrl+Right from 0 in "abc  def" stops at 3, the end of "abc", and then at 5, the end of the
// two-space run. Ctrl+Left goes back through 3 to 0. At either end of the text the boundary is the
// position itself.
TEST_F(KeyTable, WordMovementStopsAtTheEndOfEachRun)
{
    Load("abc  def", 0, 0);
    const std::vector<std::pair<ColorEditKey, int>> steps = {
        {KEY_RIGHT, 3}, {KEY_RIGHT, 5}, {KEY_LEFT, 3}, {KEY_LEFT, 0}};
    for (const auto& [key, nExpected] : steps) {
        model->OnKeyDown(key, true, false);
        EXPECT_EQ(model->GetCaretPos(), nExpected);
    }
    EXPECT_EQ(model->FindWordBoundary(0, true), 3);
    EXPECT_EQ(model->FindWordBoundary(8, true), 8);
    EXPECT_EQ(model->FindWordBoundary(0, false), 0);
}

// Ctrl+Delete removes from the caret to the end of the run it stands in: all four '=' in "====x",
// and "bc" in "abc def". A selection of 1..4, in either direction, deletes "bcd".
TEST_F(KeyTable, DeletionKeys)
{
    struct Case {
        const char* name;
        std::string text;
        int nAnchor;
        int nCaret;
        ColorEditKey key;
        bool bCtrl;
        std::string expected;
        int nExpectedCaret;
    };
    const std::vector<Case> cases = {
        {"Delete removes the next character", "abc", 1, 1, KEY_DELETE, false, "ac", 1},
        {"Delete removes the selection", "abcdef", 4, 1, KEY_DELETE, false, "aef", 1},
        {"Ctrl+Delete removes a run of equal signs", "====x", 0, 0, KEY_DELETE, true, "x", 0},
        {"Ctrl+Delete removes the rest of a word", "abc def", 1, 1, KEY_DELETE, true, "a def", 1},
        {"Backspace removes the previous character", "abc", 2, 2, KEY_BACKSPACE, false, "ac", 1},
        {"Backspace removes the selection", "abcdef", 1, 4, KEY_BACKSPACE, false, "aef", 1},
        {"Ctrl+Backspace does nothing", "abc", 2, 2, KEY_BACKSPACE, true, "abc", 2},
    };
    for (const Case& c : cases) {
        Load(c.text, c.nAnchor, c.nCaret);
        model->OnKeyDown(c.key, c.bCtrl, false);
        EXPECT_EQ(TextOf(*model), c.expected) << c.name;
        EXPECT_EQ(model->GetCaretPos(), c.nExpectedCaret) << c.name;
    }
}

// Backspace at offset 0 and Delete at the end change no text. Both still notify the host and leave
// an undo step, and undoing that step keeps the text as it was. Ctrl+Backspace sends no
// notification and records nothing.
TEST_F(KeyTable, BackspaceAtTheStartRecordsAnEmptyStep)
{
    Load("abc", 0, 0);
    const int nChanged = host.nTextChanged;
    const int nMoved = host.nCaretMoved;
    model->OnKeyDown(KEY_BACKSPACE, false, false);
    EXPECT_EQ(TextOf(*model), "abc");
    EXPECT_EQ(host.nTextChanged, nChanged + 1);
    EXPECT_EQ(host.nCaretMoved, nMoved + 1);
    EXPECT_TRUE(model->CanUndo());
    model->Undo();
    EXPECT_EQ(TextOf(*model), "abc");

    Load("abc", 3, 3);
    model->OnKeyDown(KEY_DELETE, false, false);
    EXPECT_EQ(TextOf(*model), "abc");
    EXPECT_TRUE(model->CanUndo());

    Load("abc", 2, 2);
    const int nBefore = host.nTextChanged;
    model->OnKeyDown(KEY_BACKSPACE, true, false);
    EXPECT_EQ(host.nTextChanged, nBefore) << "Ctrl+Backspace is swallowed";
    EXPECT_FALSE(model->CanUndo());
}

// The count is checked against an absolute zero, so Load's SetText and SetSelection must not have
// reported any caret move either.
TEST_F(KeyTable, OtherKeysAreNotHandled)
{
    Load("abc", 1, 1);
    EXPECT_FALSE(model->OnKeyDown(KEY_OTHER, false, false));
    EXPECT_EQ(host.nCaretMoved, 0);
}

// Enter inserts a line feed followed by the current line's leading blanks up to the caret. With
// the caret at 1 inside "\t\t", only one tab is copied. With a selection, the selected "bc" is
// replaced by a line feed alone.
TEST_F(TypedCharacters, EnterCopiesTheIndentationUpToTheCaret)
{
    struct Case {
        const char* name;
        std::string text;
        int nAnchor;
        int nCaret;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"caret after two tabs of indentation", "\t\tabcdef", 5, 5, "\t\tabc\n\t\tdef"},
        {"caret inside the indentation", "\t\tabc", 1, 1, "\t\n\t\tabc"},
        {"spaces and tabs mixed", "  \tx", 4, 4, "  \tx\n  \t"},
        {"with a selection the LF is bare", "\t\tabcdef", 3, 5, "\t\ta\ndef"},
        {"unindented line", "abc", 1, 1, "a\nbc"},
    };
    for (const Case& c : cases) {
        Load(c.text, c.nAnchor, c.nCaret);
        model->OnChar('\r', false);
        EXPECT_EQ(TextOf(*model), c.expected) << c.name;
    }
}

// 0x08, 0x1B and 0x01 are dropped, while 0x7F, 0xC0, space and tab are inserted in order at the
// caret. Afterwards the desired column follows the caret.
TEST_F(TypedCharacters, ControlCharactersAreIgnoredAndOthersInserted)
{
    Load("ab", 1, 1);
    for (const unsigned char c : {0x08, 0x1B, 0x01, 0x7F, 0xC0, 0x20, 0x09}) {
        model->OnChar(c, false);
    }
    EXPECT_EQ(TextOf(*model), "a\x7F\xC0 \tb");
    EXPECT_EQ(model->GetDesiredColumn(), model->GetCaretColumn());
}

// A selection that stays on one line is replaced by a tab, even when the second argument is true.
TEST_F(TypedCharacters, TabWithoutAMultiLineSelectionReplacesIt)
{
    Load("abc def", 1, 3);
    model->OnChar('\t', true);
    EXPECT_EQ(TextOf(*model), "a\t def");
}

// Tab adds one level to every selected line and writes the indentation as tabs, so "    b" turns
// into "\t\tb". Shift+Tab removes one level again. Each operation is a single undo step, so two
// Undo calls return to the loaded text and leave no history.
TEST_F(BlockIndentation, TabAndShiftTabRewriteIndentationAsOneUndoStep)
{
    const std::string text = "a\n    b\n\tc";
    Load(text, 0, static_cast<int>(text.size()));
    model->OnChar('\t', false);
    EXPECT_EQ(TextOf(*model), "\ta\n\t\tb\n\t\tc");
    EXPECT_EQ(model->GetAnchorPos(), 0);
    EXPECT_EQ(model->GetCaretPos(), model->GetTextLength()) << "the new block stays selected";

    model->OnChar('\t', true);
    EXPECT_EQ(TextOf(*model), "a\n\tb\n\tc");

    model->Undo();
    EXPECT_EQ(TextOf(*model), "\ta\n\t\tb\n\t\tc");
    model->Undo();
    EXPECT_EQ(TextOf(*model), text);
    EXPECT_FALSE(model->CanUndo());
}

// With the caret at 0 and the anchor at the end, Shift+Tab turns the three-space line into an
// empty one and cuts "\t\t\t" down to "\t\t". The caret stays at 0 and the anchor moves to the new
// end of the text.
TEST_F(BlockIndentation, CaretKeepsItsSideAndBlankLinesAreRewritten)
{
    const std::string text = "x\n\n   \n\t\t\ty";
    Load(text, static_cast<int>(text.size()), 0);
    model->OnChar('\t', true);
    EXPECT_EQ(TextOf(*model), "x\n\n\n\t\ty");
    EXPECT_EQ(model->GetCaretPos(), 0);
    EXPECT_EQ(model->GetAnchorPos(), model->GetTextLength());
}

TEST_F(BlockIndentation, RefusedIndentationKeepsTheSelectionInsideTheText)
{
    std::string text = "a\nb\n";
    // The text is 4 + (COLOREDIT_MAX_TEXT - 5) = COLOREDIT_MAX_TEXT - 1 characters long, so only
    // one more character fits.
    text += std::string(COLOREDIT_MAX_TEXT - text.size() - 1, 'z');
    Load(text, 0, 3);
    const auto nSteps = model->GetUndoSteps().size();
    // Indenting lines "a" and "b" would need two tabs, so the control beeps once and keeps the
    // text, the selection and the undo history unchanged.
    model->OnChar('\t', false);  // two more tabs do not fit
    EXPECT_EQ(host.nBeeps, 1);
    EXPECT_EQ(TextOf(*model), text);
    EXPECT_EQ(model->GetAnchorPos(), 0);
    EXPECT_EQ(model->GetCaretPos(), 3);
    EXPECT_EQ(model->GetUndoSteps().size(), nSteps);
    EXPECT_EQ(model->GetSelectedText(), "a\nb");
}

// Copy writes each line feed as CR LF, and an empty selection copies nothing. Paste turns CR LF or
// a lone CR into LF, drops the form feed and keeps the tab. The caret then sits after the six
// inserted characters, at 1 + 6 = 7.
TEST_F(ClipboardText, CopyGivesCrLfAndPasteStoresLfOnly)
{
    Load("one\ntwo\nthree", 0, 7);
    EXPECT_EQ(model->GetClipboardText(), "one\r\ntwo");
    model->SetSelection(0, 0, false, false);
    EXPECT_EQ(model->GetClipboardText(), "");

    Load("[]", 1, 1);
    model->Paste("x\r\ny\fz\tw");
    EXPECT_EQ(TextOf(*model), "[x\nyz\tw]");
    EXPECT_EQ(model->GetCaretPos(), 7);

    Load("", 0, 0);
    model->Paste("p\rq");
    EXPECT_EQ(TextOf(*model), "p\nq") << "a lone CR ends a line";
}

TEST_F(ClipboardText, SelectAllSelectsTheWholeText)
{
    Load("ab\ncd", 1, 1);
    model->SelectAll();
    EXPECT_EQ(model->GetAnchorPos(), 0);
    EXPECT_EQ(model->GetCaretPos(), 5);
    EXPECT_EQ(model->GetCaretLine(), 1);

    // In a long text the view moves to the end, and the bar and the caret go with it.
    Load(std::string(200, '\n'), 0, 0);
    model->SetCellSize(8, 16);
    model->OnSize(160, 160);
    host.bCaretShown = false;
    model->SelectAll();
    EXPECT_GT(model->GetFirstLine(), 0);
    EXPECT_EQ(host.lastVertical.nPos, model->GetFirstLine());
    EXPECT_EQ(model->GetCaretLine(), 200);
    EXPECT_TRUE(host.bCaretShown);
}

}  // namespace
