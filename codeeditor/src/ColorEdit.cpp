/*
 * Hosts the text model in a GTK window: wx keyboard, mouse, scroll, focus and paint events become
 * calls on CColorEditModel, and the window acts as the model's host, redrawing, setting the scroll
 * bars, beeping and sending text-changed, caret-moved and text-colour events to its parent. Create
 * attaches this window as host only after the native window exists, and the destructor detaches
 * it. The caret is not a system caret: Paint draws it as a rectangle, and a timer toggles its
 * visibility.
 */
#include "codeeditor/ColorEdit.h"

#include <algorithm>

#include <gtk/gtk.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "DcRowCanvas.h"
#include "codeeditor/ColorEditEvents.h"
#include "codeeditor/EditCommands.h"
#include "compiler/Cp1251.h"

namespace {

// Caret width in pixels and the blink half-period in milliseconds.
constexpr int kCaretWidth = 2;
constexpr int kCaretBlinkMs = 530;

int32_t ToColorRef(const wxColour& colour)
{
    return MakeColorRef(colour.Red(), colour.Green(), colour.Blue());
}

// Main and numpad keys map to the same model key; anything else is KEY_OTHER, which OnKeyDown
// passes on unhandled.
ColorEditKey ToKey(int nKeyCode)
{
    switch (nKeyCode) {
    case WXK_LEFT: case WXK_NUMPAD_LEFT: return KEY_LEFT;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: return KEY_RIGHT;
    case WXK_UP: case WXK_NUMPAD_UP: return KEY_UP;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: return KEY_DOWN;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: return KEY_PAGE_UP;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: return KEY_PAGE_DOWN;
    case WXK_HOME: case WXK_NUMPAD_HOME: return KEY_HOME;
    case WXK_END: case WXK_NUMPAD_END: return KEY_END;
    case WXK_DELETE: case WXK_NUMPAD_DELETE: return KEY_DELETE;
    case WXK_BACK: return KEY_BACKSPACE;
    default: return KEY_OTHER;
    }
}

// Super and Hyper, which the key event does not report; AltGr (Mod5) and Num Lock (Mod2) don't count.
bool SuperHeld()
{
    GdkModifierType state{};
    // With no current GTK event there is no state to read, so no modifier counts as held.
    if (!gtk_get_current_event_state(&state)) {
        return false;
    }
    return (state & (GDK_MOD4_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK)) != 0;
}

// Thumb release, among others, becomes SCROLL_OTHER, for which the model only clamps and redraws.
ScrollCode ToScrollCode(wxEventType type)
{
    if (type == wxEVT_SCROLLWIN_LINEUP) return SCROLL_LINE_BACK;
    if (type == wxEVT_SCROLLWIN_LINEDOWN) return SCROLL_LINE_FORWARD;
    if (type == wxEVT_SCROLLWIN_PAGEUP) return SCROLL_PAGE_BACK;
    if (type == wxEVT_SCROLLWIN_PAGEDOWN) return SCROLL_PAGE_FORWARD;
    if (type == wxEVT_SCROLLWIN_THUMBTRACK) return SCROLL_THUMB_TRACK;
    if (type == wxEVT_SCROLLWIN_TOP) return SCROLL_TOP;
    if (type == wxEVT_SCROLLWIN_BOTTOM) return SCROLL_BOTTOM;
    return SCROLL_OTHER;
}

}  // namespace

// The timer is owned by this window, so its ticks arrive here as wxEVT_TIMER.
CColorEdit::CColorEdit()
    : m_pModel(std::make_unique<CColorEditModel>()), m_hCursor(wxCURSOR_IBEAM), m_caretTimer(this)
{
}

CColorEdit::~CColorEdit()
{
    // The timer stops first, and the model falls back to its null host, so no model call reaches a
    // window being destroyed.
    m_caretTimer.Stop();
    m_pModel->SetHost(nullptr);
}

bool CColorEdit::Create(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                        int nPointSize, const wxString& faceName)
{
    // The size arrives in tenths of a point: 100 gives a 10-point font.
    const double dPoints = nPointSize / 10.0;
    m_font = wxFont(wxFontInfo(dPoints).Family(wxFONTFAMILY_TELETYPE).FaceName(faceName));
    // The model's column arithmetic needs equal-width characters, so a missing or proportional
    // face falls back to the family's default monospace font.
    if (!m_font.IsOk() || !m_font.IsFixedWidth()) {
        m_font = wxFont(wxFontInfo(dPoints).Family(wxFONTFAMILY_TELETYPE));
    }
    if (!m_font.IsOk()) {
        return false;
    }
    // The edit starts empty, with nothing to undo.
    m_pModel->SetText("", false);
    m_pModel->ResetUndo();
    // The cell size is what the model divides pixels by to get columns and lines.
    const wxSize cell = MeasureCell(m_font);
    m_pModel->SetCellSize(cell.x, cell.y);
    // Sized from the requested size for now; OnSize re-sizes from the real client area later.
    m_pModel->OnSize(size.x, size.y);

    // Paint covers the whole background itself, which is the style wxAutoBufferedPaintDC expects.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS lets Tab and Enter reach OnChar; the bars stay even when the whole text fits.
    if (!wxWindow::Create(pParent, id, pos, size,
                          style | wxWANTS_CHARS | wxALWAYS_SHOW_SB | wxVSCROLL | wxHSCROLL)) {
        return false;
    }
    // Bars that only appear while the pointer is over them would hide the view's extent.
    if (GTK_IS_SCROLLED_WINDOW(GetHandle())) {
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(GetHandle()), FALSE);
    }
    SetFont(m_font);
    SetCursor(m_hCursor);
    m_pModel->SetHost(this);

    Bind(wxEVT_PAINT, &CColorEdit::OnPaint, this);
    Bind(wxEVT_SIZE, &CColorEdit::OnSize, this);
    for (const wxEventTypeTag<wxScrollWinEvent>& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                                   wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                                   wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
        Bind(type, &CColorEdit::OnScroll, this);
    }
    Bind(wxEVT_MOUSEWHEEL, &CColorEdit::OnMouseWheel, this);
    Bind(wxEVT_LEFT_DOWN, &CColorEdit::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CColorEdit::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CColorEdit::OnMotion, this);
    // An empty handler acknowledges lost capture, which wx otherwise reports as an error.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    Bind(wxEVT_SET_FOCUS, &CColorEdit::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CColorEdit::OnKillFocus, this);
    Bind(wxEVT_KEY_DOWN, &CColorEdit::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CColorEdit::OnChar, this);
    Bind(wxEVT_CONTEXT_MENU, &CColorEdit::OnContextMenu, this);
    // Only the three context-menu commands need the update-UI override.
    for (const EditCommandId id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE}) {
        Bind(wxEVT_UPDATE_UI, &CColorEdit::OnUpdateContextMenu, this, id);
    }
    for (const EditCommandId id : kColorEditCommands) {
        Bind(wxEVT_MENU, &CColorEdit::OnCommand, this, id);
    }
    Bind(wxEVT_TIMER, &CColorEdit::OnCaretBlink, this, m_caretTimer.GetId());
    // Sets the bars from the model's size before the first paint.
    m_pModel->UpdateScrollBars();
    return true;
}

void CColorEdit::Beep()
{
    wxBell();
}

void CColorEdit::TextChanged()
{
    // Processed synchronously by the parent, so it sees each change before the model's call
    // returns.
    wxCommandEvent event(UWM_TEXT_CHANGED, GetId());
    event.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(event);
}

void CColorEdit::CaretMoved()
{
    wxCommandEvent event(UWM_CARET_MOVED, GetId());
    event.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(event);
}

void CColorEdit::GetTextColor(TextColorQuery& query)
{
    // The query travels by pointer; the parent's handler fills it in, and the caller reads it once
    // ProcessEvent returns.
    CTextColorEvent event(UWM_GET_TEXT_COLOR, GetId(), &query);
    event.SetEventObject(this);
    GetParent()->GetEventHandler()->ProcessEvent(event);
}

wxRect CColorEdit::CaretRect() const
{
    const CColorEditModel& model = *m_pModel;
    // Client pixels relative to the scrolled view: caret column 12, first column 4 and 8-pixel
    // characters put x at 64.
    return wxRect((model.GetCaretColumn() - model.GetFirstColumn()) * model.GetCharWidth(),
                  (model.GetCaretLine() - model.GetFirstLine()) * model.GetLineHeight(), kCaretWidth,
                  model.GetLineHeight());
}

void CColorEdit::UpdateCaret(bool bShow)
{
    // The old spot is refreshed before the rectangle moves, so no stale bar stays drawn.
    RefreshRect(m_caretRect, false);
    // Never shown without focus, whatever the caller asks.
    m_bCaretShown = bShow && m_pModel->IsFocused();
    m_caretRect = CaretRect();
    // Each move restarts the blink phase, so the caret is visible right after it moves.
    m_bCaretBlinkOn = true;
    if (m_bCaretShown) {
        m_caretTimer.Start(kCaretBlinkMs);
        RefreshRect(m_caretRect, false);
    } else {
        m_caretTimer.Stop();
    }
}

void CColorEdit::OnCaretBlink(wxTimerEvent&)
{
    // Paint draws the caret only while this is on.
    m_bCaretBlinkOn = !m_bCaretBlinkOn;
    RefreshRect(m_caretRect, false);
}

void CColorEdit::ShowScrollBars(const ScrollBarInfo& vertical, const ScrollBarInfo& horizontal)
{
    // The range counts positions nMin..nMax inclusive.
    SetScrollbar(wxVERTICAL, vertical.nPos, vertical.nPage, vertical.nMax - vertical.nMin + 1);
    SetScrollbar(wxHORIZONTAL, horizontal.nPos, horizontal.nPage, horizontal.nMax - horizontal.nMin + 1);
}

void CColorEdit::Invalidate()
{
    // The whole view is marked for repaint without erasing the background first.
    Refresh(false);
}

void CColorEdit::RepaintNow()
{
    // Paints pending areas now, so the view follows a scroll or drag at once.
    Update();
}

void CColorEdit::Paint(wxDC& dc, const wxRect& update)
{
    const CColorEditModel& model = *m_pModel;
    const wxSize client = GetClientSize();
    CDcRowCanvas canvas(dc, m_font, model.GetCharWidth(), model.GetLineHeight());
    const SelectionColors selection{ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)),
                                    ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT))};
    // Only rows inside the update box are painted: with 16-pixel lines, an update from y=40 to
    // y=70 covers rows 2 to 4.
    m_painter.Paint(model, *this, canvas, selection, client.x, client.y, update.GetTop() / model.GetLineHeight(),
                    update.GetBottom() / model.GetLineHeight());
    // The caret is drawn after the text, so it sits on top.
    if (m_bCaretShown && m_bCaretBlinkOn) {
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(m_caretRect);
    }
}

void CColorEdit::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Paint(dc, GetUpdateRegion().GetBox());
}

void CColorEdit::OnSize(wxSizeEvent& event)
{
    // Skipped so the default size handling still runs.
    event.Skip();
    const wxSize client = GetClientSize();
    m_pModel->OnSize(client.x, client.y);
}

void CColorEdit::OnScroll(wxScrollWinEvent& event)
{
    m_pModel->OnScroll(event.GetOrientation() == wxVERTICAL, ToScrollCode(event.GetEventType()),
                       event.GetPosition());
}

void CColorEdit::OnMouseWheel(wxMouseEvent& event)
{
    // Horizontal wheels are left to the default handling.
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
        event.Skip();
        return;
    }
    // Rotation in units of 120 per notch, whatever the system's step.
    const int nDelta = event.GetWheelRotation() * 120 / std::max(1, event.GetWheelDelta());
    // A rotation of 240 with a delta of 120 stays 240, which the model turns into 6 lines; max
    // keeps a zero delta from dividing.
    m_pModel->OnMouseWheel(nDelta, event.LeftIsDown(), event.GetX(), event.GetY());
}

void CColorEdit::OnLeftDown(wxMouseEvent& event)
{
    // Focus first: the model ignores drags while it believes it is unfocused.
    SetFocus();
    m_pModel->SetFocused(true);
    m_pModel->OnLButtonDown(event.GetX(), event.GetY(), event.ShiftDown());
    if (!HasCapture()) {
        // Capture keeps motion events coming when a drag leaves the window.
        CaptureMouse();
    }
}

void CColorEdit::OnLeftUp(wxMouseEvent&)
{
    if (HasCapture()) {
        ReleaseMouse();
    }
    // Shows the caret at the place where the click or drag ended.
    UpdateCaret(true);
}

void CColorEdit::OnMotion(wxMouseEvent& event)
{
    m_pModel->OnMouseMove(event.GetX(), event.GetY(), event.LeftIsDown());
}

void CColorEdit::OnSetFocus(wxFocusEvent& event)
{
    // The model is marked focused before the caret is asked to show, since UpdateCaret checks it.
    m_pModel->SetFocused(true);
    event.Skip();
    UpdateCaret(true);
    Refresh(false);
}

void CColorEdit::OnKillFocus(wxFocusEvent& event)
{
    m_pModel->SetFocused(false);
    // Hides the caret and stops the blink timer while focus is elsewhere.
    UpdateCaret(false);
    event.Skip();
}

void CColorEdit::OnKeyDown(wxKeyEvent& event)
{
    // A key matching the accelerator table becomes a menu command on this window, so Ctrl+C and
    // the rest reach OnCommand instead of the model.
    if (m_hAccel.IsOk()) {
        const int nCommand = m_hAccel.GetCommand(event);
        if (nCommand != -1) {
            wxCommandEvent command(wxEVT_MENU, nCommand);
            command.SetEventObject(this);
            ProcessWindowEvent(command);
            return;
        }
    }
    const ColorEditKey key = ToKey(event.GetKeyCode());
    // Keys the model doesn't know or declines are skipped so that the parent can use them.
    if (key == KEY_OTHER || !m_pModel->OnKeyDown(key, event.ControlDown(), event.ShiftDown())) {
        event.Skip();
    }
}

void CColorEdit::OnChar(wxKeyEvent& event)
{
    wxChar unicode = event.GetUnicodeKey();
    // Numpad Enter carries no Unicode key; treating it as Return makes it insert a new line, as
    // Enter does.
    if (unicode == WXK_NONE && event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        unicode = WXK_RETURN;
    }
    if (unicode == WXK_NONE) {
        event.Skip();
        return;
    }
    // A key with Ctrl, Alt, Super or Meta is a command (a menu's mnemonic or accelerator), never
    // text: pass it on so that the window's menus get it. Ctrl and Alt together are AltGr, which
    // types { } [ ] @ \ | on German, French or Polish keyboards: that is text.
    const bool bAltGr = event.ControlDown() && event.AltDown();
    if ((!bAltGr && (event.ControlDown() || event.AltDown())) || event.MetaDown() || SuperHeld()) {
        event.Skip();
        return;
    }
    // The text is held as code page 1251 bytes; a character without a byte there is dropped.
    const int nByte = cp1251::FromCodePoint(static_cast<char32_t>(unicode));
    if (nByte > 0) {
        m_pModel->OnChar(static_cast<unsigned char>(nByte), event.ShiftDown());
    }
}
