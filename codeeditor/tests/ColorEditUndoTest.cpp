// Undo and redo chains.

#include <memory>

#include <gtest/gtest.h>

#include "ColorEditTestHost.h"

namespace {

struct UndoFixture : testing::Test {
    CRecordingHost host;
    std::unique_ptr<CColorEditModel> model = std::make_unique<CColorEditModel>(&host);
};

using UndoRedo = UndoFixture;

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
