/*
 * Holds the text as code page 1251 bytes, with an index of line starts, the caret and anchor
 * offsets, the scroll position and undo steps; every visible effect goes to a host interface.
 * Edits go through ReplaceSelection, which checks the length limit, records undo, moves the bytes,
 * rebuilds the line index and leaves the caret after the insertion. Offsets count bytes, while
 * columns count tabs expanded to the next multiple of COLOREDIT_TAB_WIDTH; lines and columns are
 * derived from offsets through m_lineStarts.
 */
#include "codeeditor/ColorEditModel.h"

#include <algorithm>
#include <cstring>

#include "codeeditor/Cp1251Case.h"

namespace {

// Stands in when no window is attached.
class CNullHost final : public IColorEditHost {};

CNullHost g_nullHost;

// Text after a NUL is ignored, since the buffer ends at its NUL.
std::string_view UpToNul(std::string_view text)
{
    return text.substr(0, std::min(text.find('\0'), text.size()));
}

int AdvanceColumn(int nColumn, char c)
{
    return c == '\t' ? nColumn / COLOREDIT_TAB_WIDTH * COLOREDIT_TAB_WIDTH + COLOREDIT_TAB_WIDTH
                     : nColumn + 1;
}

// Walks a text as the edit would hold it, one character at a time.
class CEditorTextReader {
public:
    explicit CEditorTextReader(std::string_view text) : m_text(UpToNul(text)) {}

    // The next character kept, or false at the end.
    bool Next(char& c)
    {
        // CR LF gives one LF, a lone CR gives LF, and bytes below 32 other than tab and LF are
        // skipped; bytes 128 to 255 are kept.
        while (m_nPos < m_text.size()) {
            c = m_text[m_nPos++];
            if (c == '\r') {
                // A lone CR ends a line as well, so names on either side never join.
                if (m_nPos < m_text.size() && m_text[m_nPos] == '\n') {
                    continue;
                }
                c = '\n';
                return true;
            }
            if (static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\n') {
                return true;
            }
        }
        return false;
    }

private:
    std::string_view m_text;
    size_t m_nPos = 0;
};

}  // namespace

// "a\r\nb\x01c" becomes "a\nbc".
std::string RemoveControlChars(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    CEditorTextReader reader(text);
    char c = 0;
    while (reader.Next(c)) {
        clean += c;
    }
    return clean;
}

// Compares as the edit would store both texts, so "a\r\nb" equals "a\nb".
bool EqualAsEditorText(std::string_view a, std::string_view b)
{
    CEditorTextReader readerA(a);
    CEditorTextReader readerB(b);
    char ca = 0;
    char cb = 0;
    for (;;) {
        const bool bMoreA = readerA.Next(ca);
        const bool bMoreB = readerB.Next(cb);
        if (bMoreA != bMoreB) {
            return false;
        }
        if (!bMoreA) {
            return true;
        }
        if (ca != cb) {
            return false;
        }
    }
}

CColorEditModel::CColorEditModel(IColorEditHost* pHost)
    : m_pHost(pHost ? pHost : &g_nullHost)
{
    // RebuildLineIndex always leaves at least one line start, which lookups index without
    // checking.
    RebuildLineIndex();
    ResetUndo();
}

void CColorEditModel::SetHost(IColorEditHost* pHost)
{
    m_pHost = pHost ? pHost : &g_nullHost;
}

int CColorEditModel::ClampOffset(int nOffset) const
{
    return std::clamp(nOffset, 0, m_nTextLength);
}

bool CColorEditModel::SetText(std::string_view text, bool bRedraw)
{
    // Measured after the control characters are gone: a CR LF file that fits without its CRs fits.
    const std::string clean = RemoveControlChars(text);
    // A text over the limit beeps and leaves the edit untouched.
    if (clean.size() > static_cast<size_t>(COLOREDIT_MAX_TEXT)) {
        m_pHost->Beep();
        return false;
    }
    // An unchanged text keeps the caret, the selection and the undo history.
    if (std::string_view(GetText(), m_nTextLength) == clean) {
        return true;
    }
    // The whole old text is selected and replaced, so the swap is a single undo step.
    m_nAnchorPos = 0;
    m_nCaretPos = m_nTextLength;
    return ReplaceSelection(clean, bRedraw, true);
}

bool CColorEditModel::ChangeText(std::string_view text, bool bRedraw)
{
    const std::string clean = RemoveControlChars(text);
    if (clean.size() > static_cast<size_t>(COLOREDIT_MAX_TEXT)) {
        m_pHost->Beep();
        return false;
    }
    const std::string_view old(GetText(), m_nTextLength);
    if (old == clean) {
        return true;
    }
    // Only the differing middle, widened to whole words, is replaced: "x = 3000;" to "x = 4500;"
    // finds prefix 4 and suffix 3, widened to suffix 1, so old bytes 4 to 8 become "4500".
    const size_t nShorter = std::min(old.size(), clean.size());
    size_t nPrefix = 0;
    while (nPrefix < nShorter && old[nPrefix] == clean[nPrefix]) {
        ++nPrefix;
    }
    size_t nSuffix = 0;
    // The bound keeps the suffix from overlapping the prefix, as in "aa" becoming "aaa".
    while (nSuffix < nShorter - nPrefix && old[old.size() - 1 - nSuffix] == clean[clean.size() - 1 - nSuffix]) {
        ++nSuffix;
    }
    // Whole words: 3000 becoming 4500 replaces the number, not the 30 of it.
    while (nPrefix > 0 && cp1251::IsWordChar(static_cast<unsigned char>(old[nPrefix - 1]))) {
        --nPrefix;
    }
    while (nSuffix > 0 && cp1251::IsWordChar(static_cast<unsigned char>(old[old.size() - nSuffix]))) {
        --nSuffix;
    }
    m_nAnchorPos = static_cast<int>(nPrefix);
    m_nCaretPos = static_cast<int>(old.size() - nSuffix);
    if (!ReplaceSelection(std::string_view(clean).substr(nPrefix, clean.size() - nSuffix - nPrefix), bRedraw,
                          true)) {
        return false;
    }
    m_undoSteps[m_nUndoPos].bCaretOnly = true;
    return true;
}

bool CColorEditModel::ReplaceSelection(std::string_view text, bool bRedraw, bool bRecordUndo)
{
    text = UpToNul(text);
    const int nStart = std::min(m_nAnchorPos, m_nCaretPos);
    const int nEnd = std::max(m_nAnchorPos, m_nCaretPos);
    const int nTail = m_nTextLength - nEnd;
    // The new length is start plus insertion plus tail; over the limit it beeps and changes
    // nothing.
    if (text.size() + static_cast<size_t>(nTail) + static_cast<size_t>(nStart)
        > static_cast<size_t>(COLOREDIT_MAX_TEXT)) {
        m_pHost->Beep();
        return false;
    }
    // The caret is hidden before the text moves, so its old spot is erased first.
    m_pHost->UpdateCaret(false);
    if (bRecordUndo) {
        // Recorded while the replaced selection is still in the buffer.
        RecordUndoStep(text);
    }
    const int nLength = static_cast<int>(text.size());
    // memmove because the ranges overlap; nTail + 1 carries the closing NUL along with the tail.
    std::memmove(m_szText.data() + nStart + nLength, m_szText.data() + nEnd, nTail + 1);
    std::memcpy(m_szText.data() + nStart, text.data(), text.size());
    m_nTextLength = nStart + nLength + nTail;
    RebuildLineIndex();
    // The caret and anchor collapse to the end of the insertion.
    m_nAnchorPos = m_nCaretPos = nStart + nLength;
    UpdateCaretLineColumn();
    m_pHost->TextChanged();
    if (bRedraw) {
        UpdateScrollBars();
        m_pHost->Invalidate();
    }
    m_pHost->UpdateCaret(true);
    return true;
}

void CColorEditModel::SetSelection(int nAnchor, int nCaret, bool bScroll, bool bRedraw)
{
    m_pHost->UpdateCaret(false);
    // Offsets from an older text (a stale compiler message) must not point past this one.
    m_nAnchorPos = ClampOffset(nAnchor);
    m_nCaretPos = ClampOffset(nCaret);
    UpdateCaretLineColumn();
    if (bScroll) {
        ScrollToCaret();
        UpdateScrollBars();
    }
    if (bRedraw) {
        m_pHost->Invalidate();
    }
    m_pHost->UpdateCaret(true);
}

std::string CColorEditModel::GetSelectedText() const
{
    // The anchor may lie after the caret, so the ends are ordered first.
    const int nStart = std::min(m_nAnchorPos, m_nCaretPos);
    const int nEnd = std::max(m_nAnchorPos, m_nCaretPos);
    return std::string(GetText() + nStart, nEnd - nStart);
}

// Stores each line's start and the widest line in columns; widths are byte counts unless the line
// holds a tab. A trailing LF gives a final empty line: "ab\n" has starts 0 and 3.
void CColorEditModel::RebuildLineIndex()
{
    m_lineStarts.clear();
    m_nMaxLineWidth = 0;
    const char* const pText = m_szText.data();
    const char* const pEnd = pText + m_nTextLength;
    const char* p = pText;
    for (;;) {
        m_lineStarts.push_back(static_cast<int>(p - pText));
        const char* pLineEnd = static_cast<const char*>(std::memchr(p, '\n', pEnd - p));
        if (!pLineEnd) {
            pLineEnd = pEnd;
        }
        int nWidth = static_cast<int>(pLineEnd - p);
        if (std::memchr(p, '\t', pLineEnd - p)) {
            nWidth = 0;
            for (const char* q = p; q < pLineEnd; ++q) {
                nWidth = AdvanceColumn(nWidth, *q);
            }
        }
        m_nMaxLineWidth = std::max(m_nMaxLineWidth, nWidth);
        if (pLineEnd == pEnd) {
            break;
        }
        p = pLineEnd + 1;
    }
    m_nLineCount = static_cast<int>(m_lineStarts.size());
}

int CColorEditModel::GetLineLength(int nLine) const
{
    const int nNext = nLine + 1 < m_nLineCount ? m_lineStarts[nLine + 1] - 1 : m_nTextLength;
    return nNext - m_lineStarts[nLine];
}

void CColorEditModel::OffsetToLineColumn(int nOffset, int& nColumn, int& nLine) const
{
    // The line index describes the current text, so it gives the same answer as a walk from 0.
    nOffset = ClampOffset(nOffset);
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), nOffset);
    nLine = static_cast<int>(it - m_lineStarts.begin()) - 1;
    nColumn = 0;
    for (int i = m_lineStarts[nLine]; i < nOffset; ++i) {
        nColumn = AdvanceColumn(nColumn, m_szText[i]);
    }
}

int CColorEditModel::LineColumnToOffset(int nLine, int nColumn) const
{
    nLine = std::clamp(nLine, 0, m_nLineCount - 1);
    // The walk stops at the line's end or once the column is reached, so a column inside a tab
    // lands after that tab.
    int nOffset = m_lineStarts[nLine];
    int nReached = 0;
    while (m_szText[nOffset] != '\n' && m_szText[nOffset] != '\0' && nReached < nColumn) {
        nReached = AdvanceColumn(nReached, m_szText[nOffset]);
        ++nOffset;
    }
    return nOffset;
}

TextPoint CColorEditModel::PointToOffset(int x, int y) const
{
    // Half a cell is added so that a click on a character's right half puts the caret after it:
    // with 8-pixel cells, x=13 gives column 2.
    int nColumn = (x + m_nCharWidth / 2) / m_nCharWidth;
    int nLine = y / m_nLineHeight + m_nFirstLine;
    if (nLine < 0) {
        nLine = 0;
        nColumn = 0;
    } else {
        nColumn = std::max(0, nColumn + m_nFirstColumn);
    }
    // A point below the last line goes to the last line.
    nLine = std::max(0, std::min(nLine, m_nLineCount - 1));
    int nOffset = m_lineStarts[nLine];
    int nReached = 0;
    while (m_szText[nOffset] != '\n' && m_szText[nOffset] != '\0' && nReached < nColumn) {
        nReached = AdvanceColumn(nReached, m_szText[nOffset]);
        ++nOffset;
    }
    return {nOffset, nReached, nLine};
}

void CColorEditModel::UpdateCaretLineColumn()
{
    OffsetToLineColumn(m_nCaretPos, m_nCaretColumn, m_nCaretLine);
}

void CColorEditModel::SetCellSize(int nCharWidth, int nLineHeight)
{
    // At least 1, since widths and heights are divisors in PointToOffset and OnSize.
    m_nCharWidth = std::max(1, nCharWidth);
    m_nLineHeight = std::max(1, nLineHeight);
}

void CColorEditModel::OnSize(int cx, int cy)
{
    // A zero size leaves the visible counts as they were.
    if (cx <= 0 || cy <= 0) {
        return;
    }
    // Counts a partly visible cell too: 100 pixels over 16-pixel lines gives 7.
    m_nVisibleColumns = cx / m_nCharWidth + 1;
    m_nVisibleLines = cy / m_nLineHeight + 1;
    UpdateScrollBars();
    m_pHost->Invalidate();
}

void CColorEditModel::ScrollToCaret()
{
    const int m = m_nVisibleLines / 5;
    if (m_nFirstLine > m_nCaretLine - m) {
        m_nFirstLine = std::max(0, m_nCaretLine - m);
    }
    if (m_nFirstLine < m_nCaretLine - m_nVisibleLines + m) {
        m_nFirstLine = m_nCaretLine - m_nVisibleLines + m;
    }
    // Within two columns of the left edge, the view jumps so that the caret sits a fifth of the
    // width in.
    if (m_nFirstColumn > m_nCaretColumn - 2) {
        m_nFirstColumn = std::max(0, m_nCaretColumn - m_nVisibleColumns / 5);
    }
    if (m_nFirstColumn < m_nCaretColumn - m_nVisibleColumns + 1) {
        m_nFirstColumn = m_nVisibleColumns / 5 + m_nCaretColumn - m_nVisibleColumns + 1;
    }
}

void CColorEditModel::UpdateScrollBars()
{
    // When everything fits, the view goes back to its start.
    if (m_nLineCount < m_nVisibleLines) {
        m_nFirstLine = 0;
    }
    if (m_nMaxLineWidth < m_nVisibleColumns) {
        m_nFirstColumn = 0;
    }
    m_pHost->ShowScrollBars({0, m_nLineCount, m_nVisibleLines, m_nFirstLine},
                            {0, m_nMaxLineWidth, m_nVisibleColumns, m_nFirstColumn});
}

void CColorEditModel::OnScroll(bool bVertical, ScrollCode code, int nTrackPos)
{
    // Refers to whichever scroll position this bar moves.
    int& nPos = bVertical ? m_nFirstLine : m_nFirstColumn;
    const int nLimit = bVertical ? m_nLineCount : m_nMaxLineWidth;
    switch (code) {
    case SCROLL_LINE_BACK: nPos -= 1; break;
    case SCROLL_LINE_FORWARD: nPos += 1; break;
    // A page is a fixed 10 lines or columns, not the visible count.
    case SCROLL_PAGE_BACK: nPos -= 10; break;
    case SCROLL_PAGE_FORWARD: nPos += 10; break;
    case SCROLL_THUMB_TRACK: nPos = nTrackPos; break;
    case SCROLL_TOP: nPos = 0; break;
    case SCROLL_BOTTOM: nPos = nLimit; break;
    case SCROLL_OTHER: break;
    }
    // Clamped to 0 through limit - 1, so SCROLL_BOTTOM lands on the last line.
    nPos = std::max(0, std::min(nPos, nLimit - 1));
    m_pHost->UpdateCaret(true);
    UpdateScrollBars();
    m_pHost->Invalidate();
    m_pHost->RepaintNow();
}

void CColorEditModel::OnMouseWheel(int nDelta, bool bLeftDown, int x, int y)
{
    // 120 units per notch give 3 lines; a positive rotation scrolls toward the top, so 240 moves
    // up 6 lines.
    m_nFirstLine -= nDelta / 120 * 3;
    // No further than the scroll bar's last position, so that the thumb and the view agree.
    const int nLastPage = std::min(m_nLineCount - 1, m_nLineCount + 1 - m_nVisibleLines);
    m_nFirstLine = std::max(0, std::min(m_nFirstLine, nLastPage));
    // A drag during wheeling extends the selection to whatever now lies under the pointer.
    if (bLeftDown) {
        OnMouseMove(x, y, true);
    }
    m_pHost->UpdateCaret(false);
    UpdateScrollBars();
    m_pHost->Invalidate();
    m_pHost->RepaintNow();
    m_pHost->UpdateCaret(true);
}

void CColorEditModel::OnLButtonDown(int x, int y, bool bShift)
{
    const TextPoint point = PointToOffset(x, y);
    m_nCaretPos = point.nOffset;
    m_nCaretColumn = point.nColumn;
    m_nCaretLine = point.nLine;
    m_nDesiredColumn = point.nColumn;
    // Shift keeps the anchor, so the click extends the selection.
    if (!bShift) {
        m_nAnchorPos = m_nCaretPos;
    }
    m_pHost->UpdateCaret(true);
    UpdateScrollBars();
    m_pHost->Invalidate();
}

void CColorEditModel::OnMouseMove(int x, int y, bool bLeftDown)
{
    if (!m_bFocused || !bLeftDown) {
        return;
    }
    const TextPoint point = PointToOffset(x, y);
    // Only a move to another cell repaints, so motion within one cell costs nothing.
    const bool bMoved = point.nColumn != m_nCaretColumn || point.nLine != m_nCaretLine;
    m_nCaretPos = point.nOffset;
    m_nCaretColumn = point.nColumn;
    m_nCaretLine = point.nLine;
    m_nDesiredColumn = point.nColumn;
    if (bMoved) {
        m_pHost->UpdateCaret(false);
        m_pHost->Invalidate();
        m_pHost->RepaintNow();
        m_pHost->UpdateCaret(true);
    }
}
