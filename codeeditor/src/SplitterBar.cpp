/*
 * Turns an existing child window into a draggable splitter bar between groups of sibling controls.
 * Attach pushes this object onto the bar's handler stack, so it receives the bar's mouse and paint
 * events. A press starts a drag that shows a dark window in place of the bar, clamps its travel to
 * the parent's client area less margins and the listed controls, and swallows keys through a
 * global event filter. EndDrag moves the bar by the final offset, resizes the controls before and
 * after it to meet the bar, and tells the parent through UWM_SPLITTER_MOVED. Every way out of a
 * drag goes through EndDrag.
 */
#include "codeeditor/SplitterBar.h"

#include <algorithm>

#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

wxDEFINE_EVENT(UWM_SPLITTER_MOVED, wxCommandEvent);

CSplitterBar::CSplitterBar(bool bVertical) : m_bVertical(bVertical)
{
    // These handlers fire only once Attach has pushed this object onto the bar's handler stack.
    Bind(wxEVT_LEFT_DOWN, &CSplitterBar::OnLeftDown, this);
    // A press soon after the last one is reported as a double click; it starts a drag all the same.
    Bind(wxEVT_LEFT_DCLICK, &CSplitterBar::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CSplitterBar::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CSplitterBar::OnLeftUp, this);
    Bind(wxEVT_RIGHT_DOWN, &CSplitterBar::OnRightDown, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSplitterBar::OnCaptureLost, this);
    Bind(wxEVT_PAINT, &CSplitterBar::OnPaint, this);
}

CSplitterBar::~CSplitterBar()
{
    // A drag still running when the object goes away is ended with a zero offset, so nothing
    // moves; capture is released only if the bar still holds it.
    if (m_pBar && m_bDragging) {
        m_nOffset = 0;
        EndDrag(m_pBar->HasCapture());
    }
    if (m_pBar) {
        m_pBar->RemoveEventHandler(this);
    }
}

bool CSplitterBar::Attach(wxWindow* pParent, int nId)
{
    wxWindow* const pBar = pParent->FindWindow(nId);
    // Fails when the id names no child of pParent or when this object already serves a bar, so one
    // object serves one bar at most.
    if (!pBar || m_pBar) {
        return false;
    }
    m_pParent = pParent;
    m_pBar = pBar;
    m_pBar->PushEventHandler(this);
    // A control destroyed before its bar object must not keep the bar on its handler stack.
    Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == m_pBar) {
            if (m_bDragging) {
                m_nOffset = 0;
                EndDrag(false);
            }
            m_pBar->RemoveEventHandler(this);
            m_pBar = nullptr;
        }
        event.Skip();
    });
    // The resize cursor follows the orientation: left-right for a vertical bar, up-down for a
    // horizontal one.
    m_pBar->SetCursor(wxCursor(m_bVertical ? wxCURSOR_SIZEWE : wxCURSOR_SIZENS));
    // A paint-style background leaves all drawing to OnPaint, with no erase before it.
    m_pBar->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_pBar->Refresh();
    return true;
}

bool CVSplitterBar::Attach(wxWindow* pParent, int nId)
{
    if (!CSplitterBar::Attach(pParent, nId)) {
        return false;
    }
    // Margins are set only after the base attach succeeds; a failed attach leaves them as they
    // were.
    SetMargins(10, 10);
    return true;
}

void CSplitterBar::SetMargins(int nBefore, int nAfter)
{
    m_nMarginBefore = nBefore;
    m_nMarginAfter = nAfter;
}

void CSplitterBar::AddBefore(int nId)
{
    m_idsBefore.push_back(nId);
}

void CSplitterBar::AddAfter(int nId)
{
    m_idsAfter.push_back(nId);
}

void CSplitterBar::Relayout()
{
    if (!m_pBar) {
        return;
    }
    // Controls listed before end at the bar's near edge. Controls listed after start at its far
    // edge and keep their own far end. With a vertical bar at x 200, 6 wide, a control before at x
    // 10 gets width 190, and one after spanning 210 to 500 becomes x 206, width 294. Sizes below
    // zero are clamped to zero.
    const wxRect bar = m_pBar->GetRect();
    const int nNear = Along(bar.GetPosition());
    const int nFar = nNear + Along(bar.GetSize());
    for (const int nId : m_idsBefore) {
        if (wxWindow* const pControl = m_pParent->FindWindow(nId)) {
            wxRect rect = pControl->GetRect();
            (m_bVertical ? rect.width : rect.height) = std::max(0, nNear - Along(rect.GetPosition()));
            // wxSIZE_ALLOW_MINUS_ONE makes SetSize take every field literally instead of reading
            // -1 as keep the current value.
            pControl->SetSize(rect, wxSIZE_ALLOW_MINUS_ONE);
        }
    }
    for (const int nId : m_idsAfter) {
        if (wxWindow* const pControl = m_pParent->FindWindow(nId)) {
            wxRect rect = pControl->GetRect();
            const int nEnd = Along(rect.GetPosition()) + Along(rect.GetSize());
            (m_bVertical ? rect.x : rect.y) = nFar;
            (m_bVertical ? rect.width : rect.height) = std::max(0, nEnd - nFar);
            pControl->SetSize(rect, wxSIZE_ALLOW_MINUS_ONE);
        }
    }
    m_pParent->Refresh();
}

wxRect CSplitterBar::GetDragRect() const
{
    return m_pDragRect ? m_pDragRect->GetRect() : wxRect();
}

wxPoint CSplitterBar::Shifted(const wxPoint& point, int nOffset) const
{
    return m_bVertical ? wxPoint(point.x + nOffset, point.y) : wxPoint(point.x, point.y + nOffset);
}

void CSplitterBar::TravelRange(int& nLo, int& nHi) const
{
    // Works in screen coordinates: the parent's client area less the margins, narrowed so the bar
    // stays a margin inside each control before and after it. With the client area from 0 to 800
    // and margins of 10, the range is 10 to 790. A control before starting at 7 raises the low end
    // to 17.
    const wxPoint client = m_pParent->ClientToScreen(wxPoint(0, 0));
    nLo = Along(client) + m_nMarginBefore;
    nHi = Along(client) + Along(m_pParent->GetClientSize()) - m_nMarginAfter;
    for (const int nId : m_idsBefore) {
        if (const wxWindow* const pControl = m_pParent->FindWindow(nId)) {
            nLo = std::max(nLo, Along(pControl->GetScreenPosition()) + m_nMarginBefore);
        }
    }
    for (const int nId : m_idsAfter) {
        if (const wxWindow* const pControl = m_pParent->FindWindow(nId)) {
            const wxRect rect = pControl->GetScreenRect();
            nHi = std::min(nHi, Along(rect.GetPosition()) + Along(rect.GetSize()) - m_nMarginAfter);
        }
    }
}

void CSplitterBar::OnLeftDown(wxMouseEvent& event)
{
    // Ignores a press while already dragging or while any window holds the mouse, so a drag never
    // starts over another capture.
    if (m_bDragging || wxWindow::GetCapture()) {
        return;
    }
    int nLo = 0;
    int nHi = 0;
    TravelRange(nLo, nHi);
    // When the controls and margins leave no room, no drag starts.
    if (nLo >= nHi) {
        return;
    }
    // The pointer cannot be confined on every display, so the bar's travel is clamped instead: its near
    // edge stays within lo .. hi - its size, as far as the pointer would have been held.
    const int nNear = Along(m_pBar->GetScreenPosition());
    // With the bar's near edge at 300, its size 6 and the range 17 to 583, the offset may run from
    // -283 to 277. The upper limit is raised to the lower one when the bar does not fit.
    m_nMinOffset = nLo - nNear;
    m_nMaxOffset = std::max(m_nMinOffset, nHi - Along(m_pBar->GetSize()) - nNear);
    // The grab point is in the bar's own coordinates. The bar does not move until the drag ends,
    // so pointer minus grab is the distance dragged.
    m_nGrab = Along(event.GetPosition());
    m_nOffset = 0;

    // The drag rectangle is a window of its own above the others, so moving it leaves nothing behind.
    m_pDragRect = new wxWindow(m_pParent, wxID_ANY, m_pBar->GetPosition(), m_pBar->GetSize(), wxBORDER_NONE);
    m_pDragRect->SetBackgroundColour(wxColour(64, 64, 64));
    m_pDragRect->SetCursor(m_pBar->GetCursor());
    m_pDragRect->Raise();
    m_bDragging = true;
    m_pBar->CaptureMouse();
    // The filter sees key events application-wide until EndDrag removes it.
    wxEvtHandler::AddFilter(this);
}

void CSplitterBar::OnMotion(wxMouseEvent& event)
{
    if (!m_bDragging) {
        event.Skip();
        return;
    }
    // The drag window is placed at the bar's unchanged position plus the clamped offset, in the
    // parent's coordinates.
    m_nOffset = std::clamp(Along(event.GetPosition()) - m_nGrab, m_nMinOffset, m_nMaxOffset);
    m_pDragRect->Move(Shifted(m_pBar->GetPosition(), m_nOffset));
}

void CSplitterBar::OnLeftUp(wxMouseEvent& event)
{
    if (!m_bDragging) {
        event.Skip();
        return;
    }
    // A fast drag may end before the last motion arrived: the release says where the bar goes.
    m_nOffset = std::clamp(Along(event.GetPosition()) - m_nGrab, m_nMinOffset, m_nMaxOffset);
    EndDrag(true);
}

void CSplitterBar::OnRightDown(wxMouseEvent& event)
{
    if (!m_bDragging) {
        event.Skip();
        return;
    }
    // A right press during a drag ends it like a release, at the pointer's clamped place.
    m_nOffset = std::clamp(Along(event.GetPosition()) - m_nGrab, m_nMinOffset, m_nMaxOffset);
    EndDrag(true);
}

void CSplitterBar::OnPaint(wxPaintEvent&)
{
    // A sash in the theme's colours with a ridge along each side, so that the bar can be seen
    // between the white controls and not only found by the cursor.
    wxPaintDC dc(m_pBar);
    const wxSize size = m_pBar->GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(wxPoint(0, 0), size);
    wxRendererNative& renderer = wxRendererNative::Get();
    // The sash is centred across the bar: a bar 9 across with a sash 3 wide puts it at 3, and a
    // sash wider than the bar starts at 0.
    const int nSash = renderer.GetSplitterParams(m_pBar).widthSash;
    renderer.DrawSplitterSash(m_pBar, dc, size, std::max(0, (Along(size) - nSash) / 2),
                              m_bVertical ? wxVERTICAL : wxHORIZONTAL);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    // Shadow lines run along the two long sides of the bar.
    if (m_bVertical) {
        dc.DrawLine(0, 0, 0, size.y);
        dc.DrawLine(size.x - 1, 0, size.x - 1, size.y);
    } else {
        dc.DrawLine(0, 0, size.x, 0);
        dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
    }
}

void CSplitterBar::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Losing the capture ends the drag without releasing it. The bar still moves by the last
    // offset seen.
    if (m_bDragging) {
        EndDrag(false);
    }
}

int CSplitterBar::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    // Only key events are handled here; every other event goes on to its normal handlers.
    if (type != wxEVT_CHAR_HOOK && type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP && type != wxEVT_CHAR) {
        return Event_Skip;
    }
    // Escape ends the drag like the button's release; other keys are ignored while it runs.
    if (m_bDragging && type != wxEVT_KEY_UP && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE) {
        EndDrag(m_pBar->HasCapture());
    }
    // Every key event is marked processed while the filter is installed, so no control acts on
    // keys during a drag.
    return Event_Processed;
}

void CSplitterBar::EndDrag(bool bCaptureHeld)
{
    // The flag and the filter are cleared before the teardown steps, so nothing after this point
    // is treated as part of a drag.
    m_bDragging = false;
    wxEvtHandler::RemoveFilter(this);
    if (m_pDragRect) {
        m_pDragRect->Destroy();
        m_pDragRect = nullptr;
    }
    // Capture is released only when the caller says it is held and the bar still has it; after a
    // lost capture there is nothing to release.
    if (bCaptureHeld && m_pBar->HasCapture()) {
        m_pBar->ReleaseMouse();
    }
    // No offset means no move, no relayout and no notice; a bar being deleted is not moved either.
    if (m_nOffset == 0 || m_pBar->IsBeingDeleted()) {
        return;
    }
    m_pBar->Move(Shifted(m_pBar->GetPosition(), m_nOffset));
    m_nOffset = 0;
    // Relayout runs after the move so the controls take the bar's new edges.
    Relayout();
    wxCommandEvent moved(UWM_SPLITTER_MOVED, m_pBar->GetId());
    // The notice carries the bar's new position along its axis in the parent's coordinates, and
    // the parent's handler processes it at once.
    moved.SetInt(Along(m_pBar->GetPosition()));
    moved.SetEventObject(m_pBar);
    m_pParent->GetEventHandler()->ProcessEvent(moved);
}
