// The unlimited undo history of the text model.

#include <algorithm>

#include "codeeditor/ColorEditModel.h"

// Step 0 is the state left by ResetUndo and step i turns state i-1 into state i. Recording after
// some undos drops every step beyond the new position before appending, so the redo history is
// lost.
void CColorEditModel::RecordUndoStep(std::string_view newText)
{
    m_nUndoPos += 1;
    UndoStep step{m_nCaretPos, m_nAnchorPos, GetSelectedText(), std::string(newText)};
    m_undoSteps.erase(m_undoSteps.begin() + std::min<size_t>(m_nUndoPos, m_undoSteps.size()),
                      m_undoSteps.end());
    m_undoSteps.push_back(std::move(step));
}

void CColorEditModel::ResetUndo()
{
    m_undoSteps.clear();
    m_nUndoPos = 0;
    m_undoSteps.push_back({m_nCaretPos, m_nAnchorPos, GetSelectedText(), {}});
}

void CColorEditModel::Undo()
{
    m_pHost->UpdateCaret(false);
    if (m_nUndoPos > 0) {
        // Selects the step's new text at the start of its recorded selection, puts the old text
        // back, then restores the recorded caret and anchor: for caret 5, anchor 2, old "abc" and
        // new "X", it selects 2 to 3 and ends with 2 to 5.
        const UndoStep step = m_undoSteps[m_nUndoPos];
        const int nStart = std::min(step.nCaretPos, step.nAnchorPos);
        m_nAnchorPos = nStart;
        m_nCaretPos = nStart + static_cast<int>(step.strNew.size());
        ReplaceSelection(step.strOld, false, false);
        m_nCaretPos = step.bCaretOnly ? nStart : step.nCaretPos;
        m_nAnchorPos = step.bCaretOnly ? nStart : step.nAnchorPos;
        m_nUndoPos -= 1;
    }
    AfterUndoRedo();
}

void CColorEditModel::Redo()
{
    m_pHost->UpdateCaret(false);
    if (CanRedo()) {
        m_nUndoPos += 1;
        const UndoStep step = m_undoSteps[m_nUndoPos];
        m_nAnchorPos = step.nAnchorPos;
        m_nCaretPos = step.nCaretPos;
        ReplaceSelection(step.strNew, false, false);
        // After a redo the caret sits collapsed just past the inserted text: with anchor 2 and new
        // text "X" it ends at 3.
        m_nAnchorPos = m_nCaretPos =
            std::min(step.nCaretPos, step.nAnchorPos) + static_cast<int>(step.strNew.size());
    }
    AfterUndoRedo();
}

void CColorEditModel::AfterUndoRedo()
{
    UpdateCaretLineColumn();
    // The desired column is reset so the next vertical move starts from where the caret landed.
    m_nDesiredColumn = m_nCaretColumn;
    ScrollToCaret();
    m_pHost->UpdateCaret(true);
    UpdateScrollBars();
    m_pHost->Invalidate();
    m_pHost->RepaintNow();
}
