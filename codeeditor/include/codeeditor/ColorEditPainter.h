#pragma once
// Lays the visible text of a colour edit out in character cells and draws it in runs of equal colours.

#include <cstdint>
#include <string_view>
#include <vector>

#include "codeeditor/ColorEditModel.h"
#include "codeeditor/TextColorQuery.h"

// Where the painter draws, in client pixels.
class IColorEditCanvas {
public:
    // Draws characters (code page 1251) on an opaque background from (x, y).
    virtual void DrawRun(int x, int y, std::string_view cells, int32_t crText, int32_t crBack) = 0;
    virtual void FillWhite(int x, int y, int cx, int cy) = 0;

protected:
    ~IColorEditCanvas() = default;
};

// Colours of selected cells.
struct SelectionColors {
    int32_t crText = COLOR_WHITE;
    int32_t crBack = MakeColorRef(0, 0, 128);
};

// One paint pass; keeps its scratch cells between paints.
class CColorEditPainter {
public:
    // Paints the lines of the view that meet rows nFromRow..nToRow (inclusive) of the client area.
    void Paint(const CColorEditModel& model, ITextColorSource& colors, IColorEditCanvas& canvas,
               const SelectionColors& selection, int nClientWidth, int nClientHeight,
               int nFromRow = 0, int nToRow = -1);

private:
    int FillCells(const CColorEditModel& model, int nLine, ITextColorSource& colors,
                  const SelectionColors& selection);

    std::vector<char> m_cells;
    std::vector<int32_t> m_textColors;
    std::vector<int32_t> m_backColors;
};
