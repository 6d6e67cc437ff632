#pragma once
// CColorEdit: the syntax-colouring text window, drawn in character cells over its text model.

#include <memory>
#include <string>
#include <string_view>

#include <wx/accel.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "codeeditor/ColorEditModel.h"
#include "codeeditor/ColorEditPainter.h"
#include "codeeditor/TextColorQuery.h"

// The colour edit window. It asks its parent for colours (UWM_GET_TEXT_COLOR) and tells it of
// changes (UWM_TEXT_CHANGED, UWM_CARET_MOVED).
class CColorEdit : public wxWindow, private IColorEditHost, private ITextColorSource {
public:
    CColorEdit();
    ~CColorEdit() override;

    // Point size in tenths of a point; a face that is not fixed-pitch gives way to the system's.
    bool Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                int nPointSize, const wxString& faceName);

    const char* GetText() const { return m_pModel->GetText(); }
    bool SetText(std::string_view text, bool bRedraw = true) { return m_pModel->SetText(text, bRedraw); }
    bool ChangeText(std::string_view text, bool bRedraw = true) { return m_pModel->ChangeText(text, bRedraw); }
    bool ReplaceSelection(std::string_view text, bool bRedraw, bool bRecordUndo)
    {
        return m_pModel->ReplaceSelection(text, bRedraw, bRecordUndo);
    }
    void SetSelection(int nAnchor, int nCaret, bool bScroll, bool bRedraw)
    {
        m_pModel->SetSelection(nAnchor, nCaret, bScroll, bRedraw);
    }
    void ScrollToCaret() { m_pModel->ScrollToCaret(); }
    void UpdateScrollBars() { m_pModel->UpdateScrollBars(); }
    std::string GetSelectedText() const { return m_pModel->GetSelectedText(); }
    bool HasSelection() const { return m_pModel->HasSelection(); }
    bool CanUndo() const { return m_pModel->CanUndo(); }
    bool CanRedo() const { return m_pModel->CanRedo(); }
    void ResetUndo() { m_pModel->ResetUndo(); }
    bool Find(std::string_view text, bool bBackwards, bool bMatchCase, bool bWholeWord)
    {
        return m_pModel->Find(text, bBackwards, bMatchCase, bWholeWord);
    }

    // The edit commands, also reached through the command ids of EditCommands.h.
    void Copy();
    void Cut();
    void Paste();
    void SelectAll() { m_pModel->SelectAll(); }
    void Undo() { m_pModel->Undo(); }
    void Redo() { m_pModel->Redo(); }

    // The owner's accelerator table, consulted before the keys reach the key table.
    void SetAccelerators(const wxAcceleratorTable& accel) { m_hAccel = accel; }

    // Draws the client area rows that meet update into dc.
    void Paint(wxDC& dc, const wxRect& update);

    CColorEditModel& GetModel() { return *m_pModel; }
    const CColorEditModel& GetModel() const { return *m_pModel; }

private:
    void Beep() override;
    void TextChanged() override;
    void CaretMoved() override;
    void UpdateCaret(bool bShow) override;
    void ShowScrollBars(const ScrollBarInfo& vertical, const ScrollBarInfo& horizontal) override;
    void Invalidate() override;
    void RepaintNow() override;
    void GetTextColor(TextColorQuery& query) override;

    wxRect CaretRect() const;
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnUpdateContextMenu(wxUpdateUIEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnCaretBlink(wxTimerEvent& event);

    std::unique_ptr<CColorEditModel> m_pModel;
    CColorEditPainter m_painter;
    wxFont m_font;
    wxCursor m_hCursor;
    wxAcceleratorTable m_hAccel;
    bool m_bCaretShown = false;
    bool m_bCaretBlinkOn = true;
    bool m_bContextMenuOpen = false;
    wxRect m_caretRect;
    wxTimer m_caretTimer;
};

// The control's accelerator table: Ctrl+C, X, V, A, Z and Y to the edit commands.
wxAcceleratorTable LoadColorEditAccelerators();
