// Find with overlapping hits, wrap-round and case folding.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ColorEditTestHost.h"

namespace {

struct FindFixture : testing::Test {
    CRecordingHost host;
    std::unique_ptr<CColorEditModel> model = std::make_unique<CColorEditModel>(&host);
};

using Find = FindFixture;

// From caret 0 in "aaaa", forward hits for "aa" start one past the previous hit's start, so
// overlapping hits come out in turn: 1..3, then 2..4, then a wrap to 0..2. Backward from 4 gives
// 2..4, 1..3, 0..2, then wraps to 2..4.
TEST_F(Find, StepsThroughOverlappingHitsAndWraps)
{
    // The selections field lists the anchor and caret expected after each successive Find call, in
    // order.
    struct Case {
        const char* name;
        std::string text;
        std::string wanted;
        bool bBackwards;
        bool bMatchCase;
        int nStartCaret;
        std::vector<std::pair<int, int>> selections;
    };
    const std::vector<Case> cases = {
        {"forward over overlapping hits wraps to the first", "aaaa", "aa", false, false, 0,
         {{1, 3}, {2, 4}, {0, 2}, {1, 3}}},
        {"backward from the end", "aaaa", "aa", true, false, 4, {{2, 4}, {1, 3}, {0, 2}, {2, 4}}},
        {"Cyrillic ignores case", Cp("Привет ПРИВЕТ привет"), Cp("привет"), false, false, 0,
         {{7, 13}, {14, 20}, {0, 6}}},
        {"Cyrillic with matching case", Cp("Привет ПРИВЕТ привет"), Cp("привет"), false, true, 0,
         {{14, 20}, {14, 20}}},
        {"yo folds", Cp("ЁЛКА ёлка"), Cp("ёлка"), false, false, 2, {{5, 9}, {0, 4}}},
        {"Latin ignores case", "Macro MACRO", "macro", true, false, 0, {{6, 11}, {0, 5}}},
    };
    for (const Case& c : cases) {
        // The same model serves every case, so each case reloads the text and resets the caret
        // before its first search.
        ASSERT_TRUE(model->SetText(c.text)) << c.name;
        model->SetSelection(c.nStartCaret, c.nStartCaret, false, false);
        for (const auto& [nAnchor, nCaret] : c.selections) {
            ASSERT_TRUE(model->Find(c.wanted, c.bBackwards, c.bMatchCase, false)) << c.name;
            EXPECT_EQ(model->GetAnchorPos(), nAnchor) << c.name;
            EXPECT_EQ(model->GetCaretPos(), nCaret) << c.name;
        }
    }
}

// A missing word, a case-sensitive miss ("ABC" against "abc") and an empty pattern all return
// false and keep the 1..2 selection.
TEST_F(Find, NoHitLeavesTheSelectionAlone)
{
    ASSERT_TRUE(model->SetText("abc\ndef"));
    model->SetSelection(1, 2, false, false);
    EXPECT_FALSE(model->Find("xyz", false, false, false));
    EXPECT_FALSE(model->Find("ABC", false, true, false));
    EXPECT_FALSE(model->Find("", false, false, false));
    EXPECT_EQ(model->GetAnchorPos(), 1);
    EXPECT_EQ(model->GetCaretPos(), 2);
}

TEST_F(Find, HitScrollsIntoViewAndSetsTheCaretLine)
{
    std::string text(200, '\n');
    text += "needle";
    ASSERT_TRUE(model->SetText(text));
    model->SetCellSize(8, 16);
    model->OnSize(400, 160);
    model->SetSelection(0, 0, true, true);
    ASSERT_TRUE(model->Find("NEEDLE", false, false, false));
    EXPECT_EQ(model->GetCaretLine(), 200);
    EXPECT_GT(model->GetFirstLine(), 180);
}

}  // namespace
