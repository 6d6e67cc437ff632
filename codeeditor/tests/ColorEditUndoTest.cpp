// Undo and redo chains.

#include <memory>

#include <gtest/gtest.h>

#include "ColorEditTestHost.h"

namespace {

// Tests the model's undo list: single typed characters, the selection each step restores, long
// chains, and ChangeText. ChangeText records a whole new text as one step that covers only the
// changed words. GetUndoSteps holds one entry more than the changes that can be undone. A fresh or
// reset model therefore reports one entry, and one recorded change makes two.
struct UndoFixture : testing::Test {
    CRecordingHost host;
    std::unique_ptr<CColorEditModel> model = std::make_unique<CColorEditModel>(&host);
};

using UndoRedo = UndoFixture;

// Redoing a leaves b still redoable. Typing c then discards b, so the list holds the first entry,
// a and c.
TEST_F(UndoRedo, UndoStepsBackAndANewChangeDropsTheRedoTail)
{
    model->OnChar('a', false);
    model->OnChar('b', false);
    model->Undo();
    EXPECT_EQ(TextOf(*model), "a");
    model->Undo();
    EXPECT_EQ(TextOf(*model), "");
    EXPECT_FALSE(model->CanUndo());
    model->Undo();
    EXPECT_EQ(TextOf(*model), "") << "a third undo does nothing";

    model->Redo();
    EXPECT_EQ(TextOf(*model), "a");
    EXPECT_TRUE(model->CanRedo());
    model->OnChar('c', false);
    EXPECT_EQ(TextOf(*model), "ac");
    EXPECT_FALSE(model->CanRedo()) << "typing dropped the redo of b";
    model->Redo();
    EXPECT_EQ(TextOf(*model), "ac");
    EXPECT_EQ(model->GetUndoSteps().size(), 3u);
}

// Undo puts back the old anchor 11 and caret 6. Redo collapses the selection after the inserted X,
// at 6 + 1 = 7.
TEST_F(UndoRedo, UndoRestoresTheSelectionAndRedoPutsTheCaretAfterTheChange)
{
    ASSERT_TRUE(model->SetText("hello world"));
    model->ResetUndo();
    model->SetSelection(11, 6, false, false);
    model->OnChar('X', false);
    EXPECT_EQ(TextOf(*model), "hello X");

    const int nChanged = host.nTextChanged;
    model->Undo();
    EXPECT_EQ(TextOf(*model), "hello world");
    EXPECT_EQ(model->GetAnchorPos(), 11);
    EXPECT_EQ(model->GetCaretPos(), 6);
    EXPECT_EQ(host.nTextChanged, nChanged + 1) << "the parent hears of an undo";

    model->Redo();
    EXPECT_EQ(TextOf(*model), "hello X");
    EXPECT_EQ(model->GetAnchorPos(), 7);
    EXPECT_EQ(model->GetCaretPos(), 7);
}

// Enter is sent as CR. The flagged Home goes to offset 0 and the flagged Delete removes the word
// "line", as the expected text shows. One step per typed byte plus the delete gives typed.size() +
// 1 undos.
TEST_F(UndoRedo, LongChainsUndoAndRedoInOrder)
{
    const std::string typed = "line one\n\tline two";
    for (const char c : typed) {
        model->OnChar(c == '\n' ? '\r' : static_cast<unsigned char>(c), false);
    }
    const std::string full = TextOf(*model);
    model->OnKeyDown(KEY_HOME, true, false);
    model->OnKeyDown(KEY_DELETE, true, false);
    EXPECT_EQ(TextOf(*model), " one\n\tline two");

    int nUndone = 0;
    while (model->CanUndo()) {
        model->Undo();
        ++nUndone;
    }
    EXPECT_EQ(TextOf(*model), "");
    EXPECT_EQ(nUndone, static_cast<int>(typed.size()) + 1);
    while (model->CanRedo()) {
        model->Redo();
    }
    EXPECT_EQ(TextOf(*model), " one\n\tline two");
    model->Undo();
    EXPECT_EQ(TextOf(*model), full);
}

// A whole text put in as a change (the form's values): one step that replaces only the words that
// differ, so that undo and redo put the caret at the change with nothing selected.
TEST_F(UndoRedo, ChangeTextReplacesOnlyTheWordsThatDifferAndUndoKeepsTheCaretThere)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        std::string replaced;  // the old text of the one step
        int nAt;               // where the change starts
    };
    const std::string tail(3000, 'x');
    // In the first case "A {5}\n" is 6 bytes and "LOCK_TIME {" is 11 more, so the number starts at
    // 17 and the whole "3000" is replaced. With two changed values the step spans from the first
    // difference at 3 to the last one. An added line after "A {1}\n" inserts at 6 and replaces
    // nothing.
    const std::vector<Case> cases = {
        {"a number becomes another: the whole number, not its changed digits", "A {5}\nLOCK_TIME {3000}\n" + tail,
         "A {5}\nLOCK_TIME {4500}\n" + tail, "3000", 17},
        {"a digit added", "A {5}\nB {2}\n", "A {55}\nB {2}\n", "5", 3},
        {"a value emptied", "A {5}\nB {2}\n", "A {}\nB {2}\n", "5", 3},
        {"Cyrillic words", "T {\"\xE0\xEB\xFC\xF4\xE0 1\"}", "T {\"\xE1\xE5\xF2\xE0 1\"}",
         "\xE0\xEB\xFC\xF4\xE0", 4},
        {"two values: one step from the first to the last", "A {1}\nB {2}\nC {3}\n", "A {7}\nB {2}\nC {9}\n",
         "1}\nB {2}\nC {3", 3},
        {"from an empty text", "", "A {1}\n", "", 0},
        {"CR dropped as SetText drops it", "A {1}\n", "A {1}\r\nB {2}\r\n", "", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so each starts with an empty undo list.
        model = std::make_unique<CColorEditModel>(&host);
        ASSERT_TRUE(model->SetText(c.before));
        model->ResetUndo();
        model->SetSelection(0, static_cast<int>(c.before.size()), false, false);
        const std::string expected = RemoveControlChars(c.after);
        ASSERT_TRUE(model->ChangeText(c.after));
        EXPECT_EQ(TextOf(*model), expected);
        ASSERT_EQ(model->GetUndoSteps().size(), 2u) << "one step";
        EXPECT_EQ(model->GetUndoSteps()[1].strOld, c.replaced);
        // After the change the caret sits at the step's start plus the length of its new bytes.
        const int nNewEnd = c.nAt + static_cast<int>(model->GetUndoSteps()[1].strNew.size());
        EXPECT_EQ(model->GetCaretPos(), nNewEnd);
        EXPECT_FALSE(model->HasSelection());

        model->Undo();
        EXPECT_EQ(TextOf(*model), c.before);
        EXPECT_EQ(model->GetCaretPos(), c.nAt);
        EXPECT_FALSE(model->HasSelection()) << "one key must not replace the profile";
        model->Redo();
        EXPECT_EQ(TextOf(*model), expected);
        EXPECT_EQ(model->GetCaretPos(), nNewEnd);
        EXPECT_FALSE(model->HasSelection());
    }

    // The model still holds the last case's text. Sending that text again records nothing, and a
    // text over the limit is refused without adding a step.
    ASSERT_TRUE(model->ChangeText(TextOf(*model)));
    EXPECT_FALSE(model->CanRedo()) << "the same text records nothing";
    EXPECT_EQ(model->GetUndoSteps().size(), 2u);
    EXPECT_FALSE(model->ChangeText(std::string(COLOREDIT_MAX_TEXT + 1, 'a'))) << "too long: refused";
    EXPECT_EQ(model->GetUndoSteps().size(), 2u);
}

// After ResetUndo the current text "a" is the only entry, so Undo leaves it.
TEST_F(UndoRedo, ResetUndoForgetsEverything)
{
    model->OnChar('a', false);
    model->OnChar('b', false);
    model->Undo();
    model->ResetUndo();
    EXPECT_FALSE(model->CanUndo());
    EXPECT_FALSE(model->CanRedo());
    EXPECT_EQ(model->GetUndoSteps().size(), 1u);
    model->Undo();
    EXPECT_EQ(TextOf(*model), "a");
}

}  // namespace
