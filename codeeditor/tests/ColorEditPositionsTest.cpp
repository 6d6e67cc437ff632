// Line index, offsets and columns, clicks, scrolling.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ColorEditTestHost.h"

namespace {

// Tests the model's position arithmetic without a window. It covers the line index and the widest
// line after SetText, and conversions between offsets and (line, column) with tabs stopping every
// four columns. It also covers hits from pixel points to offsets, and how caret moves, scroll
// codes and the wheel set the first shown line and column. Each test builds a fresh model on a
// CRecordingHost, sets a cell size where pixels matter, and can read back the scroll bar values
// the host last received.
struct ModelFixture : testing::Test {
    CRecordingHost host;
    std::unique_ptr<CColorEditModel> model = std::make_unique<CColorEditModel>(&host);
};

using LineIndex = ModelFixture;
using Positions = ModelFixture;
using Scrolling = ModelFixture;

// Widths count columns after tab expansion. In "abcd\tx" the tab at column 4 runs to column 8, and
// x ends at 9. A trailing LF starts one more, empty line.
TEST_F(LineIndex, DescribesLinesAndWidestLineWithTabs)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<int> starts;
        int nMaxWidth;
    };
    const std::vector<Case> cases = {
        {"empty text has one empty line", "", {0}, 0},
        {"text ending in LF has an empty last line", "abc\n", {0, 4}, 3},
        {"tab at column 1 reaches column 4", "a\tb", {0}, 5},
        {"tab at a tab stop takes four columns", "abcd\tx", {0}, 9},
        {"two tabs", "\t\t", {0}, 8},
        {"widest line is not the first", "ab\n\t\tx\nc", {0, 3, 7}, 9},
        {"empty lines", "\n\n", {0, 1, 2}, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(model->SetText(c.text)) << c.name;
        std::vector<int> starts;
        for (int i = 0; i < model->GetLineCount(); ++i) {
            starts.push_back(model->GetLineStart(i));
        }
        EXPECT_EQ(starts, c.starts) << c.name;
        EXPECT_EQ(model->GetMaxLineWidth(), c.nMaxWidth) << c.name;
    }
}

// In "a\tb\n\tcd\n" the tab at offset 1 spans columns 1 to 3, so offset 2 is column 4 and the
// first line ends at column 5. Offset 99 clamps to the text end, 8, on the empty third line.
TEST_F(Positions, OffsetsAndColumnsConvertBothWays)
{
    ASSERT_TRUE(model->SetText("a\tb\n\tcd\n"));
    struct Case {
        const char* name;
        int nOffset;
        int nColumn;
        int nLine;
    };
    const std::vector<Case> cases = {
        {"start", 0, 0, 0},
        {"before the tab", 1, 1, 0},
        {"after the tab", 2, 4, 0},
        {"end of the first line", 3, 5, 0},
        {"start of the second line", 4, 0, 1},
        {"after a leading tab", 5, 4, 1},
        {"empty last line", 8, 0, 2},
        {"past the end clamps to the end", 99, 0, 2},
    };
    for (const Case& c : cases) {
        int nColumn = -1;
        int nLine = -1;
        model->OffsetToLineColumn(c.nOffset, nColumn, nLine);
        EXPECT_EQ(nColumn, c.nColumn) << c.name;
        EXPECT_EQ(nLine, c.nLine) << c.name;
    }
}

TEST_F(Positions, LineColumnToOffsetClampsAndStopsAtTabs)
{
    ASSERT_TRUE(model->SetText("a\tb\nxyz"));
    struct Case {
        const char* name;
        int nLine;
        int nColumn;
        int nOffset;
    };
    const std::vector<Case> cases = {
        {"column inside a tab lands after it", 0, 2, 2},
        {"column at the tab's start", 0, 1, 1},
        {"huge column gives the line end", 0, COLOREDIT_MAX_TEXT, 3},
        {"line above the text clamps to the first", -3, 1, 1},
        {"line below the text clamps to the last", 7, 2, 6},
        {"end of the last line", 1, 99, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(model->LineColumnToOffset(c.nLine, c.nColumn), c.nOffset) << c.name;
    }
}

// With 8-pixel cells, x 20 is column 2.5, inside the tab, and resolves to offset 2 at column 4. x
// 5 is past half of the first cell and rounds up to column 1. A point above the text gives offset
// 0 whatever its x.
TEST_F(Positions, ClickRoundsToTheNearestBoundaryAndLandsAfterATab)
{
    ASSERT_TRUE(model->SetText("a\tb\nxy"));
    model->SetCellSize(8, 16);
    struct Case {
        const char* name;
        int x;
        int y;
        TextPoint expected;
    };
    const std::vector<Case> cases = {
        {"middle of column 2, inside the tab", 2 * 8 + 4, 5, {2, 4, 0}},
        {"left half of the first cell", 3, 0, {0, 0, 0}},
        {"right half of the first cell", 5, 0, {1, 1, 0}},
        {"right of the line end", 300, 0, {3, 5, 0}},
        {"second line", 9, 20, {5, 1, 1}},
        {"below the text clamps to the last line", 0, 500, {4, 0, 1}},
        {"above the view gives the text start", 50, -40, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TextPoint point = model->PointToOffset(c.x, c.y);
        EXPECT_EQ(point.nOffset, c.expected.nOffset) << c.name;
        EXPECT_EQ(point.nColumn, c.expected.nColumn) << c.name;
        EXPECT_EQ(point.nLine, c.expected.nLine) << c.name;
    }
}

// 632 pixels hold 79 whole cells, yet the model reports 80 visible columns. Caret 79 stays in
// view. Caret 80 scrolls by 17, which leaves it at view column 63. The host's horizontal bar then
// reports range 0 to 300, page 80 and position 17.
TEST_F(Scrolling, CaretAtColumn80OfAnEightyColumnViewScrollsToColumn17)
{
    ASSERT_TRUE(model->SetText(std::string(300, 'x')));
    model->SetCellSize(8, 16);
    model->OnSize(79 * 8, 10 * 16);
    ASSERT_EQ(model->GetVisibleColumns(), 80);
    model->SetSelection(79, 79, true, true);
    EXPECT_EQ(model->GetFirstColumn(), 0);
    model->SetSelection(80, 80, true, true);
    EXPECT_EQ(model->GetFirstColumn(), 17);
    EXPECT_EQ(host.lastHorizontal.nMin, 0);
    EXPECT_EQ(host.lastHorizontal.nMax, 300);
    EXPECT_EQ(host.lastHorizontal.nPage, 80);
    EXPECT_EQ(host.lastHorizontal.nPos, 17);
    model->SetSelection(0, 0, true, true);
    EXPECT_EQ(model->GetFirstColumn(), 0);
}

TEST_F(Scrolling, CaretStaysAFifthOfTheViewFromTopAndBottom)
{
    std::string text;
    for (int i = 0; i < 100; ++i) {
        text += "line\n";
    }
    ASSERT_TRUE(model->SetText(text));
    model->SetCellSize(8, 16);
    model->OnSize(400, 9 * 16);  // ten visible lines, a fifth is two
    model->SetSelection(0, model->LineColumnToOffset(50, 0), true, true);
    EXPECT_EQ(model->GetFirstLine(), 50 - 10 + 2);
    model->SetSelection(0, model->LineColumnToOffset(20, 0), true, true);
    EXPECT_EQ(model->GetFirstLine(), 18);
}

TEST_F(Scrolling, BarMessagesMoveByOneOrTenAndClamp)
{
    std::string text;
    for (int i = 0; i < 30; ++i) {
        text += "0123456789012345678901234567890123456789\n";
    }
    ASSERT_TRUE(model->SetText(text));  // 31 lines, 40 columns
    model->SetCellSize(8, 16);
    model->OnSize(10 * 8, 5 * 16);
    struct Case {
        const char* name;
        bool bVertical;
        ScrollCode code;
        int nTrack;
        int nExpected;
    };
    const std::vector<Case> cases = {
        {"line down", true, SCROLL_LINE_FORWARD, 0, 1},
        {"page down", true, SCROLL_PAGE_FORWARD, 0, 11},
        {"page up", true, SCROLL_PAGE_BACK, 0, 1},
        {"line up past the top", true, SCROLL_LINE_BACK, 0, 0},
        {"line up at the top stays", true, SCROLL_LINE_BACK, 0, 0},
        {"thumb track follows the thumb", true, SCROLL_THUMB_TRACK, 17, 17},
        {"other codes leave the position", true, SCROLL_OTHER, 3, 17},
        {"bottom never passes the last line", true, SCROLL_BOTTOM, 0, 30},
        {"top", true, SCROLL_TOP, 0, 0},
        {"right page", false, SCROLL_PAGE_FORWARD, 0, 10},
        {"right to the end clamps below the width", false, SCROLL_BOTTOM, 0, 39},
        {"left line", false, SCROLL_LINE_BACK, 0, 38},
    };
    for (const Case& c : cases) {
        model->OnScroll(c.bVertical, c.code, c.nTrack);
        EXPECT_EQ(c.bVertical ? model->GetFirstLine() : model->GetFirstColumn(), c.nExpected) << c.name;
    }
}

// Fifty LFs make 51 lines. -240 is two notches of 120 and scrolls down six lines. +1200 asks for
// thirty lines up and clamps at the top.
TEST_F(Scrolling, WheelMovesThreeLinesPerNotch)
{
    std::string text(50, '\n');
    ASSERT_TRUE(model->SetText(text));
    model->SetCellSize(8, 16);
    model->OnSize(80, 80);
    model->OnMouseWheel(-240, false, 0, 0);
    EXPECT_EQ(model->GetFirstLine(), 6);
    model->OnMouseWheel(60, false, 0, 0);
    EXPECT_EQ(model->GetFirstLine(), 6) << "less than a notch does nothing";
    model->OnMouseWheel(120 * 10, false, 0, 0);
    EXPECT_EQ(model->GetFirstLine(), 0);
}

TEST_F(Scrolling, WheelStopsAtTheLastPageWhereTheBarStops)
{
    ASSERT_TRUE(model->SetText(std::string(99, '\n')));  // 100 lines
    model->SetCellSize(8, 16);
    model->OnSize(80, 320);  // 21 visible lines
    model->OnMouseWheel(-120 * 100, false, 0, 0);
    const ScrollBarInfo bar = host.lastVertical;
    const int nLastBarPos = bar.nMax - bar.nMin + 1 - bar.nPage;
    EXPECT_EQ(model->GetFirstLine(), nLastBarPos);
    EXPECT_EQ(bar.nPos, nLastBarPos);
    EXPECT_EQ(model->GetFirstLine(), 80) << "the last line is still in view";

    // Two lines fit in the 21-line view, so the first line stays 0.
    ASSERT_TRUE(model->SetText("a\nb"));
    model->OnMouseWheel(-120 * 5, false, 0, 0);
    EXPECT_EQ(model->GetFirstLine(), 0) << "a text shorter than the view does not scroll";
}

TEST_F(Positions, MouseSelectsAndShiftClickExtends)
{
    ASSERT_TRUE(model->SetText("abcdef\nghijkl"));
    model->SetCellSize(8, 16);
    model->SetFocused(true);
    model->OnLButtonDown(2 * 8, 0, false);
    model->OnMouseMove(5 * 8, 16, true);
    EXPECT_EQ(model->GetAnchorPos(), 2);
    EXPECT_EQ(model->GetCaretPos(), 12);
    model->OnLButtonDown(4 * 8, 0, true);
    EXPECT_EQ(model->GetAnchorPos(), 2);
    EXPECT_EQ(model->GetCaretPos(), 4);
    model->SetFocused(false);
    model->OnMouseMove(0, 0, true);
    EXPECT_EQ(model->GetCaretPos(), 4) << "a drag without the focus does nothing";
}

}  // namespace
