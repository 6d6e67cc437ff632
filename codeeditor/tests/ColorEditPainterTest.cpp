// Cells, colour runs and fills of one paint, without a window.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ColorEditTestHost.h"
#include "codeeditor/ColorEditPainter.h"

namespace {

// Drives CColorEditPainter with a recording canvas and a colour source that colours digit runs, so
// each test can check which runs, colours and white fills one paint produces.
// PainterFixture::Paint sizes the model, sets its text and selection, and paints once with a fresh
// CDigitColors, whose counter shows how many colour questions the painter asked. Neighbouring
// cells with equal colours come out as one DrawRun call. FillWhite whitens the space right of each
// row and below the last line.
constexpr int32_t kRed = MakeColorRef(255, 0, 0);
constexpr int32_t kBlue = MakeColorRef(0, 0, 255);

// Digits are blue, '@' is black on red, everything else black on white; counts the queries.
class CDigitColors final : public ITextColorSource {
public:
    explicit CDigitColors(const CColorEditModel& model) : m_model(model) {}

    // Answers one query at query.nPos. A digit reports the whole run of digits that starts there,
    // so "123" at offset 2 gives nRunLength 3. Any other byte reports a run of one. The query
    // count in the tests shows that the painter skips the reported length before it asks again.
    void GetTextColor(TextColorQuery& query) override
    {
        ++nQueries;
        const char* const pText = m_model.GetText();
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        int nEnd = query.nPos + 1;
        if (isDigit(pText[query.nPos])) {
            while (isDigit(pText[nEnd])) {
                ++nEnd;
            }
            query.crText = kBlue;
            query.crBack = COLOR_WHITE;
        } else if (pText[query.nPos] == '@') {
            query.crText = COLOR_BLACK;
            query.crBack = kRed;
        } else {
            query.crText = COLOR_BLACK;
            query.crBack = COLOR_WHITE;
        }
        query.nRunLength = nEnd - query.nPos;
    }

    // Number of GetTextColor calls since construction, read back after the paint.
    int nQueries = 0;

private:
    // The text is read at query time, so this object must not outlive the model.
    const CColorEditModel& m_model;
};

struct DrawnRun {
    int x;
    int y;
    std::string cells;
    int32_t crText;
    int32_t crBack;
    bool operator==(const DrawnRun&) const = default;
};

struct Fill {
    int x;
    int y;
    int cx;
    int cy;
    bool operator==(const Fill&) const = default;
};

// Records what was drawn.
class CRecordingCanvas final : public IColorEditCanvas {
public:
    void DrawRun(int x, int y, std::string_view cells, int32_t crText, int32_t crBack) override
    {
        runs.push_back({x, y, std::string(cells), crText, crBack});
    }
    void FillWhite(int x, int y, int cx, int cy) override { fills.push_back({x, y, cx, cy}); }

    std::vector<DrawnRun> runs;
    std::vector<Fill> fills;
};

constexpr SelectionColors kSelection{MakeColorRef(1, 1, 1), MakeColorRef(2, 2, 2)};

struct PainterFixture : testing::Test {
    CRecordingHost host;
    std::unique_ptr<CColorEditModel> model = std::make_unique<CColorEditModel>(&host);
    CColorEditPainter painter;
    CRecordingCanvas canvas;

    // A view of 20 x 4 cells of 10 x 20 pixels.
    void Paint(const std::string& text, int nAnchor, int nCaret, int& nQueries)
    {
        model->SetCellSize(10, 20);
        model->OnSize(190, 60);
        ASSERT_TRUE(model->SetText(text));
        model->SetSelection(nAnchor, nCaret, false, false);
        CDigitColors colors(*model);
        painter.Paint(*model, colors, canvas, kSelection, 190, 100);
        nQueries = colors.nQueries;
    }
};

using Painting = PainterFixture;

// The queries are a, b, 123, @ and c, which makes five. a and b share colours and merge into one
// "ab" run. Seven cells end at x 70, so the row fill covers the remaining 13 cells up to x 200.
// The fill below the text starts at the 20-pixel line height and spans the 190 by 100 paint size.
TEST_F(Painting, DrawsOneCallPerRunOfEqualColours)
{
    int nQueries = 0;
    Paint("ab123@c", 0, 0, nQueries);
    const std::vector<DrawnRun> expected = {
        {0, 0, "ab", COLOR_BLACK, COLOR_WHITE},
        {20, 0, "123", kBlue, COLOR_WHITE},
        {50, 0, "@", COLOR_BLACK, kRed},
        {60, 0, "c", COLOR_BLACK, COLOR_WHITE},
    };
    EXPECT_EQ(canvas.runs, expected);
    EXPECT_EQ(nQueries, 5) << "one query per colour run, not per character";
    ASSERT_FALSE(canvas.fills.empty());
    EXPECT_EQ(canvas.fills.front(), (Fill{70, 0, 130, 20})) << "the rest of the row is white";
    EXPECT_EQ(canvas.fills.back(), (Fill{0, 20, 190, 80})) << "below the last line is white";
}

// The offsets are a0, tab 1, b2, LF3, x4 and y5, so the selection 1..5 covers the tab, b, the LF
// and x. The tab at column 1 widens to three spaces and joins b in one selected run at x 10.
TEST_F(Painting, TabsBecomeSpacesAndSelectedCellsTakeTheSelectionColours)
{
    int nQueries = 0;
    Paint("a\tb\nxy", 1, 5, nQueries);
    const std::vector<DrawnRun> expected = {
        {0, 0, "a", COLOR_BLACK, COLOR_WHITE},
        {10, 0, "   b", kSelection.crText, kSelection.crBack},
        {0, 20, "x", kSelection.crText, kSelection.crBack},
        {10, 20, "y", COLOR_BLACK, COLOR_WHITE},
    };
    EXPECT_EQ(canvas.runs, expected) << "the selected LF paints nothing extra";
}

// Even an empty text has one line, so the first row is still filled white across its 20 cells.
TEST_F(Painting, EmptyControlIsAllWhite)
{
    int nQueries = 0;
    Paint("", 0, 0, nQueries);
    EXPECT_TRUE(canvas.runs.empty());
    const std::vector<Fill> expected = {{0, 0, 200, 20}, {0, 20, 190, 80}};
    EXPECT_EQ(canvas.fills, expected);
}

// Thumb tracking to 8 makes column 8 the first one shown. The digit query from offset 0 reports
// all ten digits, but only 8 and 9 are drawn, at x 0. The @ at column 10 lands at x 20.
TEST_F(Painting, ScrolledViewDrawsOnlyVisibleCellsButColoursTheWholeLine)
{
    std::string text = "0123456789@abcdefghijklmnopqrstuvwxyz";
    model->SetCellSize(10, 20);
    model->OnSize(190, 60);
    ASSERT_TRUE(model->SetText(text));
    model->SetSelection(0, 0, false, false);
    model->OnScroll(false, SCROLL_THUMB_TRACK, 8);
    CDigitColors colors(*model);
    painter.Paint(*model, colors, canvas, kSelection, 190, 100);
    ASSERT_EQ(canvas.runs.size(), 3u);
    EXPECT_EQ(canvas.runs[0], (DrawnRun{0, 0, "89", kBlue, COLOR_WHITE}));
    EXPECT_EQ(canvas.runs[1], (DrawnRun{20, 0, "@", COLOR_BLACK, kRed}));
    EXPECT_EQ(canvas.runs[2].cells, "abcdefghijklmnopq") << "twenty visible columns from column 8";
}

}  // namespace
