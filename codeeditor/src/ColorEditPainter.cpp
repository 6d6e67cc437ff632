/*
 * Turns the visible lines of a CColorEditModel into coloured runs on an IColorEditCanvas.
 * FillCells expands one line into the painter's buffers of characters, text colours and back
 * colours. It takes colours from an ITextColorSource one run at a time and uses the selection
 * colours inside the selection. Paint sizes those buffers and fills them line by line. It merges
 * neighbouring cells of equal colours into one DrawRun call and paints the unused area white, and
 * since the buffers are shared, they must be sized before FillCells writes into them.
 */
#include "codeeditor/ColorEditPainter.h"

#include <algorithm>

// Returns the number of cells written, which is the line's length once tabs are expanded. The
// selection is the half-open range between anchor and caret, so an empty selection marks nothing.
int CColorEditPainter::FillCells(const CColorEditModel& model, int nLine, ITextColorSource& colors,
                                 const SelectionColors& selection)
{
    const int nSelStart = std::min(model.GetAnchorPos(), model.GetCaretPos());
    const int nSelEnd = std::max(model.GetAnchorPos(), model.GetCaretPos());
    const int nStart = model.GetLineStart(nLine);
    const int nLength = model.GetLineLength(nLine);
    const char* const pText = model.GetText();

    TextColorQuery query;
    query.nPos = nStart;
    colors.GetTextColor(query);
    // A run length below one is treated as one, so the source is asked again at the next byte.
    int nRemaining = std::max(1, query.nRunLength);
    int k = 0;
    for (int nOffset = nStart; nOffset < nStart + nLength; ++nOffset) {
        if (nRemaining == 0) {
            query.nPos = nOffset;
            query.nRunLength = 1;
            colors.GetTextColor(query);
            nRemaining = std::max(1, query.nRunLength);
        }
        const bool bSelected = nOffset >= nSelStart && nOffset < nSelEnd;
        const int32_t crText = bSelected ? selection.crText : query.crText;
        const int32_t crBack = bSelected ? selection.crBack : query.crBack;
        const char c = pText[nOffset];
        // A tab pads to the next multiple of the tab width and always takes at least one cell:
        // with a width of 4, a tab at cell 5 fills cells 5 to 7, and one at cell 8 fills 8 to 11.
        const int nNext = c == '\t' ? k / COLOREDIT_TAB_WIDTH * COLOREDIT_TAB_WIDTH + COLOREDIT_TAB_WIDTH : k + 1;
        for (; k < nNext; ++k) {
            m_cells[k] = c == '\t' ? ' ' : c;
            m_textColors[k] = crText;
            m_backColors[k] = crBack;
        }
        --nRemaining;
    }
    return k;
}

void CColorEditPainter::Paint(const CColorEditModel& model, ITextColorSource& colors, IColorEditCanvas& canvas,
                              const SelectionColors& selection, int nClientWidth, int nClientHeight,
                              int nFromRow, int nToRow)
{
    const int nCharWidth = model.GetCharWidth();
    const int nLineHeight = model.GetLineHeight();
    const int nFirstLine = model.GetFirstLine();
    const int nFirstColumn = model.GetFirstColumn();
    const int nVisibleColumns = model.GetVisibleColumns();
    const size_t nWidth = static_cast<size_t>(std::max(nVisibleColumns, model.GetMaxLineWidth()) + 1);
    if (m_cells.size() < nWidth) {
        m_cells.resize(nWidth);
        m_textColors.resize(nWidth);
        m_backColors.resize(nWidth);
    }
    if (nToRow < 0) {
        // A negative nToRow means every visible row; nToRow is inclusive, and a negative nFromRow
        // starts at the first visible line.
        nToRow = model.GetVisibleLines();
    }
    const int nEndLine = std::min(nFirstLine + model.GetVisibleLines(), model.GetLineCount());
    for (int nLine = nFirstLine + std::max(0, nFromRow); nLine < nEndLine && nLine - nFirstLine <= nToRow; ++nLine) {
        const int nCells = FillCells(model, nLine, colors, selection);
        const int y = (nLine - nFirstLine) * nLineHeight;
        // Clamped to at least nFirstColumn, so a line ending left of the horizontal scroll
        // position draws no run: with nFirstColumn 10 and 7 cells, nDrawEnd is 10 and the row is
        // all filled white.
        const int nDrawEnd = std::max(nFirstColumn, std::min(nFirstColumn + nVisibleColumns, nCells));
        int nRunStart = nFirstColumn;
        while (nRunStart < nDrawEnd) {
            int nRunEnd = nRunStart + 1;
            while (nRunEnd < nDrawEnd && m_textColors[nRunEnd] == m_textColors[nRunStart]
                   && m_backColors[nRunEnd] == m_backColors[nRunStart]) {
                ++nRunEnd;
            }
            // Run x positions count from the first visible column, so cell nFirstColumn lands at x
            // 0.
            canvas.DrawRun((nRunStart - nFirstColumn) * nCharWidth, y,
                           std::string_view(m_cells.data() + nRunStart, nRunEnd - nRunStart),
                           m_textColors[nRunStart], m_backColors[nRunStart]);
            nRunStart = nRunEnd;
        }
        const int xRest = (nDrawEnd - nFirstColumn) * nCharWidth;
        canvas.FillWhite(xRest, y, std::max(0, nVisibleColumns * nCharWidth - xRest), nLineHeight);
    }
    // The area below the last line is cleared on every call, whatever rows were asked for.
    const int yBelow = (nEndLine - nFirstLine) * nLineHeight;
    if (yBelow < nClientHeight) {
        canvas.FillWhite(0, yBelow, nClientWidth, nClientHeight - yBelow);
    }
}
