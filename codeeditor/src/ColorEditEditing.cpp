// Keys, typed characters, block indentation and the edit commands of the text model.

#include <algorithm>

#include "codeeditor/ColorEditModel.h"
#include "codeeditor/Cp1251Case.h"

namespace {

// Only space and tab count as blanks for indentation and word runs.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Blanks, word characters, or a run of one repeated other character.
bool SameRun(char first, char c)
{
    const auto u = static_cast<unsigned char>(first);
    if (IsBlank(first)) {
        return IsBlank(c);
    }
    if (cp1251::IsWordChar(u)) {
        return cp1251::IsWordChar(static_cast<unsigned char>(c));
    }
    return c == first;
}

}  // namespace

// Moves over one run of the kind of character next to nPos: in "foo  bar", forward from 0 stops at
// 3 and from 3 stops at 5.
int CColorEditModel::FindWordBoundary(int nPos, bool bForward) const
{
    nPos = ClampOffset(nPos);
    const char* const pText = GetText();
    if (bForward) {
        if (nPos >= m_nTextLength) {
            return nPos;
        }
        const char first = pText[nPos];
        while (nPos < m_nTextLength && SameRun(first, pText[nPos])) {
            ++nPos;
        }
        return nPos;
    }
    if (nPos == 0) {
        return 0;
    }
    const char first = pText[nPos - 1];
    while (nPos > 0 && SameRun(first, pText[nPos - 1])) {
        --nPos;
    }
    return nPos;
}

bool CColorEditModel::OnKeyDown(ColorEditKey key, bool bCtrl, bool bShift)
{
    // Ctrl+Backspace is swallowed before the key table sees it.
    if (key == KEY_BACKSPACE && bCtrl) {
        return true;
    }
    const int nLength = m_nTextLength;
    // Horizontal moves reset the column that Up and Down aim for; vertical moves, Home and End
    // drop the selection unless Shift is held.
    bool bSetsDesiredColumn = false;
    bool bAnchorFollows = false;
    switch (key) {
    case KEY_LEFT:
        bSetsDesiredColumn = true;
        if (m_nCaretPos > 0) {
            if (bShift) {
                m_nCaretPos = bCtrl ? FindWordBoundary(m_nCaretPos, false) : m_nCaretPos - 1;
            } else {
                // Without Shift, a selection collapses to its left end; with none, the caret moves
                // one character, or a word with Ctrl.
                int nNew = std::min(m_nAnchorPos, m_nCaretPos);
                if (m_nAnchorPos == m_nCaretPos) {
                    nNew = bCtrl ? FindWordBoundary(m_nCaretPos, false) : m_nCaretPos - 1;
                }
                m_nCaretPos = m_nAnchorPos = nNew;
            }
        }
        break;
    case KEY_RIGHT:
        bSetsDesiredColumn = true;
        if (m_nCaretPos < nLength) {
            if (bShift) {
                m_nCaretPos = bCtrl ? FindWordBoundary(m_nCaretPos, true) : m_nCaretPos + 1;
            } else {
                int nNew = std::max(m_nAnchorPos, m_nCaretPos);
                if (m_nAnchorPos == m_nCaretPos) {
                    nNew = bCtrl ? FindWordBoundary(m_nCaretPos, true) : m_nCaretPos + 1;
                }
                m_nCaretPos = m_nAnchorPos = nNew;
            }
        }
        break;
    case KEY_UP:
    case KEY_DOWN:
        bAnchorFollows = true;
        m_nCaretPos = LineColumnToOffset(m_nCaretLine + (key == KEY_UP ? -1 : 1), m_nDesiredColumn);
        break;
    case KEY_PAGE_UP:
    case KEY_PAGE_DOWN:
        bAnchorFollows = true;
        m_nCaretPos = LineColumnToOffset(
            m_nCaretLine + (key == KEY_PAGE_UP ? -m_nVisibleLines : m_nVisibleLines), m_nDesiredColumn);
        break;
    case KEY_HOME:
        bAnchorFollows = true;
        bSetsDesiredColumn = true;
        m_nCaretPos = bCtrl ? 0 : m_lineStarts[m_nCaretLine];
        break;
    case KEY_END:
        bAnchorFollows = true;
        bSetsDesiredColumn = true;
        // A column larger than any line makes the walk stop at the line's end.
        m_nCaretPos = bCtrl ? nLength : LineColumnToOffset(m_nCaretLine, COLOREDIT_MAX_TEXT);
        break;
    case KEY_DELETE:
        // With no selection, Delete first selects the next character (or word with Ctrl); the
        // selection is then removed in one edit.
        if (m_nAnchorPos == m_nCaretPos && m_nCaretPos < nLength) {
            m_nAnchorPos = bCtrl ? FindWordBoundary(m_nCaretPos, true) : m_nCaretPos + 1;
        }
        ReplaceSelection("", true, true);
        break;
    case KEY_BACKSPACE:
        if (m_nAnchorPos == m_nCaretPos && m_nAnchorPos > 0) {
            m_nAnchorPos -= 1;
        }
        ReplaceSelection("", true, true);
        break;
    case KEY_OTHER:
        return false;
    }
    // The anchor follows only for moves that did not set the selection themselves.
    if (bAnchorFollows && !bShift) {
        m_nAnchorPos = m_nCaretPos;
    }
    // Line and column come from the new offset before the view scrolls; the bars are set after
    // ScrollToCaret so that they show the new first line.
    UpdateCaretLineColumn();
    if (bSetsDesiredColumn) {
        m_nDesiredColumn = m_nCaretColumn;
    }
    ScrollToCaret();
    m_pHost->UpdateCaret(true);
    UpdateScrollBars();
    m_pHost->Invalidate();
    m_pHost->CaretMoved();
    return true;
}

void CColorEditModel::OnChar(unsigned char c, bool bShift)
{
    const std::string selected = GetSelectedText();
    // Tab over a selection spanning lines reindents it instead of replacing it.
    if (c == '\t' && selected.find('\n') != std::string::npos) {
        IndentBlock(bShift);
    } else if (c >= 32 || c == '\r' || c == '\t') {
        std::string insertion(1, static_cast<char>(c));
        // Enter copies the blanks that lead the current line, up to the caret, so "\t\tx = 1"
        // followed by Enter inserts "\n\t\t"; over a selection it inserts only the line end.
        if (c == '\r') {
            insertion = "\n";
            if (selected.empty()) {
                const int nLineStart = m_lineStarts[m_nCaretLine];
                int nBlanks = nLineStart;
                while (nBlanks < m_nCaretPos && IsBlank(m_szText[nBlanks])) {
                    ++nBlanks;
                }
                insertion.append(GetText() + nLineStart, nBlanks - nLineStart);
            }
        }
        ReplaceSelection(insertion, true, true);
    }
    ScrollToCaret();
    UpdateScrollBars();
    m_pHost->UpdateCaret(true);
    // Typing resets the column that Up and Down aim for.
    m_nDesiredColumn = m_nCaretColumn;
}

// Each line's leading blanks are measured in columns and rewritten as tabs one level deeper or
// shallower; spaces short of a full tab are dropped, and outdent takes a line at level 1 to none.
void CColorEditModel::IndentBlock(bool bOutdent)
{
    const std::string selected = GetSelectedText();
    std::string rebuilt;
    size_t i = 0;
    while (i < selected.size()) {
        // A line that is only a line end gains no tabs.
        if (selected[i] == '\n') {
            rebuilt += '\n';
            ++i;
            continue;
        }
        int nColumns = 0;
        while (i < selected.size() && IsBlank(selected[i])) {
            // A tab moves to the next multiple of the tab width, as AdvanceColumn does.
            nColumns = selected[i] == ' ' ? nColumns + 1
                                          : nColumns / COLOREDIT_TAB_WIDTH * COLOREDIT_TAB_WIDTH
                                                + COLOREDIT_TAB_WIDTH;
            ++i;
        }
        const int nLevel = nColumns / COLOREDIT_TAB_WIDTH;
        const int nTabs = bOutdent ? (nLevel >= 2 ? nLevel - 1 : 0) : nLevel + 1;
        rebuilt.append(nTabs, '\t');
        const size_t nLineEnd = selected.find('\n', i);
        const size_t nCopyEnd = nLineEnd == std::string::npos ? selected.size() : nLineEnd + 1;
        rebuilt.append(selected, i, nCopyEnd - i);
        i = nCopyEnd;
    }
    // The direction is kept so that the rebuilt block stays selected with the caret at the same
    // end.
    const bool bCaretFirst = m_nCaretPos < m_nAnchorPos;
    const int nStart = std::min(m_nAnchorPos, m_nCaretPos);
    // A refused change keeps the old selection, which still lies inside the text.
    if (!ReplaceSelection(rebuilt, true, true)) {
        return;
    }
    const int nEnd = nStart + static_cast<int>(rebuilt.size());
    m_nCaretPos = bCaretFirst ? nStart : nEnd;
    m_nAnchorPos = bCaretFirst ? nEnd : nStart;
    UpdateCaretLineColumn();
}

std::string CColorEditModel::GetClipboardText() const
{
    std::string text;
    // Each LF becomes CR LF.
    for (const char c : GetSelectedText()) {
        if (c == '\n') {
            text += '\r';
        }
        text += c;
    }
    return text;
}

void CColorEditModel::Paste(std::string_view text)
{
    // Pasted CR LF and lone CR become LF, and other control bytes are dropped.
    ReplaceSelection(RemoveControlChars(text), true, true);
    ScrollToCaret();
    m_pHost->UpdateCaret(true);
    UpdateScrollBars();
    m_pHost->Invalidate();
}

void CColorEditModel::SelectAll()
{
    // The caret is hidden before the selection changes, so its old spot is erased.
    m_pHost->UpdateCaret(false);
    m_nAnchorPos = 0;
    m_nCaretPos = m_nTextLength;
    UpdateCaretLineColumn();
    ScrollToCaret();
    // The view has moved to the caret: the bars and the caret follow it.
    UpdateScrollBars();
    m_pHost->Invalidate();
    m_pHost->UpdateCaret(true);
}
