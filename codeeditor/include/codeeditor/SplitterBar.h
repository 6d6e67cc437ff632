#pragma once
// The thin bars that divide the code editor: dragged with the mouse, they resize the controls beside them.

#include <vector>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

// Sent to the parent after each completed move: GetInt() is the bar's new left edge (a horizontal bar:
// its new top edge) in the parent's client coordinates, GetId() the bar's control id.
wxDECLARE_EVENT(UWM_SPLITTER_MOVED, wxCommandEvent);

// One bar over a control of its parent. It takes the control over by pushing itself onto the control's
// event handlers; the drag runs on the captured mouse's events instead of a loop of its own.
class CSplitterBar : public wxEvtHandler, private wxEventFilter {
public:
    ~CSplitterBar() override;
    CSplitterBar(const CSplitterBar&) = delete;
    CSplitterBar& operator=(const CSplitterBar&) = delete;

    // Takes over the parent's control with that id; false when the parent has none.
    bool Attach(wxWindow* pParent, int nId);
    void SetMargins(int nBefore, int nAfter);
    void AddBefore(int nId);
    void AddAfter(int nId);
    // Makes the controls before the bar end at it and the controls after it start at its far edge.
    void Relayout();

    wxWindow* GetWindow() const { return m_pBar; }
    bool IsDragging() const { return m_bDragging; }
    int GetMarginBefore() const { return m_nMarginBefore; }
    int GetMarginAfter() const { return m_nMarginAfter; }
    // Where the drag rectangle is, in the parent's client coordinates; empty when no drag runs.
    wxRect GetDragRect() const;

protected:
    explicit CSplitterBar(bool bVertical);

private:
    int Along(const wxPoint& point) const { return m_bVertical ? point.x : point.y; }
    int Along(const wxSize& size) const { return m_bVertical ? size.x : size.y; }
    wxPoint Shifted(const wxPoint& point, int nOffset) const;
    // The range in screen coordinates that the bar's near edge may travel in; lo >= hi leaves none.
    void TravelRange(int& nLo, int& nHi) const;
    void EndDrag(bool bCaptureHeld);

    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnPaint(wxPaintEvent& event);
    int FilterEvent(wxEvent& event) override;

    const bool m_bVertical;
    wxWindow* m_pParent = nullptr;
    wxWindow* m_pBar = nullptr;
    std::vector<int> m_idsBefore;
    std::vector<int> m_idsAfter;
    int m_nMarginBefore = 0;
    int m_nMarginAfter = 0;

    bool m_bDragging = false;
    int m_nGrab = 0;
    int m_nOffset = 0;
    int m_nMinOffset = 0;
    int m_nMaxOffset = 0;
    wxWindow* m_pDragRect = nullptr;
};

// A bar dragged sideways, between controls on its left and right.
class CVSplitterBar : public CSplitterBar {
public:
    CVSplitterBar() : CSplitterBar(true) {}
    // Also sets both margins to 10.
    bool Attach(wxWindow* pParent, int nId);
};

// A bar dragged up and down, between controls above and below it.
class CHSplitterBar : public CSplitterBar {
public:
    CHSplitterBar() : CSplitterBar(false) {}
};
