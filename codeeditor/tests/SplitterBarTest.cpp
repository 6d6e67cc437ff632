// The splitter bars under the display: the drag, its range, Escape, and the message after a move.

#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include "codeeditor/SplitterBar.h"

namespace {

// Ids of the three children; Attach finds the bar by id, and AddBefore and AddAfter register its
// neighbours by id, so each id must be unique under the parent.
constexpr int kLeftId = 101;
constexpr int kBarId = 102;
constexpr int kRightId = 103;

// A 400 x 300 panel with a control left of a vertical bar at x 100 and one right of it.
struct SplitterFixture : testing::Test {
    // Left control spans x 10 to 100, the bar 100 to 105 and the right control 105 to 390, all in
    // the parent's coordinates; the children go when the frame is destroyed.
    wxFrame* pFrame = new wxFrame(nullptr, wxID_ANY, "bars", wxPoint(50, 50), wxSize(400, 300));
    wxPanel* pParent = new wxPanel(pFrame, wxID_ANY);
    wxWindow* pLeft = new wxWindow(pParent, kLeftId, wxPoint(10, 10), wxSize(90, 200));
    wxWindow* pBar = new wxWindow(pParent, kBarId, wxPoint(100, 10), wxSize(5, 200));
    wxWindow* pRight = new wxWindow(pParent, kRightId, wxPoint(105, 10), wxSize(285, 200));
    // The vertical bar under test, attached to pBar in the constructor.
    CVSplitterBar bar;
    // Each UWM_SPLITTER_MOVED message as (event int, event id); the tests expect (new bar edge,
    // bar id).
    std::vector<std::pair<int, int>> moves;  // edge, id

    SplitterFixture()
    {
        // Sizing the parent to the whole client area keeps the children's positions fixed, which
        // the position checks below depend on.
        pFrame->SetClientSize(400, 300);
        pParent->SetSize(0, 0, 400, 300);
        // The frame must be shown and on top for the simulated real mouse and the screen capture
        // to reach the bar.
        pFrame->Show();
        pFrame->Raise();
        // Attach comes before AddBefore and AddAfter; with this layout the first test expects
        // margins of 10 on both sides.
        bar.Attach(pParent, kBarId);
        bar.AddBefore(kLeftId);
        bar.AddAfter(kRightId);
        pParent->Bind(UWM_SPLITTER_MOVED, [this](wxCommandEvent& event) { moves.emplace_back(event.GetInt(), event.GetId()); });
        // Lets pending show and size events run before any test body starts.
        wxYield();
    }
    ~SplitterFixture() override
    {
        // A test that fails mid-drag can leave the bar holding the mouse, so capture is released
        // before the frame goes.
        if (pBar->HasCapture()) {
            pBar->ReleaseMouse();
        }
        // Destroy on a top-level window deletes it at idle time, so wxYield runs the deletion
        // before the next fixture builds its frame.
        pFrame->Destroy();
        wxYield();
    }

    // Sends a synthetic event straight to the bar, in the bar's client coordinates; motion carries
    // a held left button, so a press at x 2 then motion to 32 is a 30 pixel drag.
    void Mouse(wxEventType type, int x, int y = 5)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(x, y));
        event.SetEventObject(pBar);
        if (type == wxEVT_MOTION) {
            event.m_leftDown = true;
        }
        pBar->GetEventHandler()->ProcessEvent(event);
    }

    // The key goes to the frame's handler, not to the bar, and the Escape test expects the bar to
    // react to it there.
    void Key(int nKeyCode)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = nKeyCode;
        event.SetEventObject(pFrame);
        pFrame->GetEventHandler()->ProcessEvent(event);
    }
};

using SplitterBar = SplitterFixture;

// Attach reports false for an id with no control, and a horizontal bar computes no margins of its
// own.
TEST_F(SplitterBar, AttachTakesTheControlOverWithSizingCursorAndMargins)
{
    EXPECT_EQ(bar.GetWindow(), pBar);
    EXPECT_EQ(bar.GetMarginBefore(), 10);
    EXPECT_EQ(bar.GetMarginAfter(), 10);
    EXPECT_TRUE(pBar->GetCursor().IsOk()) << "a sizing cursor";
    CHSplitterBar horizontal;
    EXPECT_FALSE(horizontal.Attach(pParent, 999)) << "no control with that id";
    EXPECT_EQ(horizontal.GetMarginBefore(), 0) << "a horizontal bar's margins are set by its owner";
}

// Margins of 200 on each side leave no room between 10 and 390, so the press must start nothing
// and the later motion and release must move nothing.
TEST_F(SplitterBar, NoRoomStartsNoDrag)
{
    bar.SetMargins(200, 200);
    Mouse(wxEVT_LEFT_DOWN, 2);
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_FALSE(pBar->HasCapture());
    Mouse(wxEVT_MOTION, 40);
    Mouse(wxEVT_LEFT_UP, 40);
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(pBar->GetPosition().x, 100);
}

// A press and release at the same x must end the drag, drop capture and clear the drag rectangle
// without sending a message.
TEST_F(SplitterBar, ClickWithoutMoveMovesNothing)
{
    Mouse(wxEVT_LEFT_DOWN, 2);
    ASSERT_TRUE(bar.IsDragging());
    EXPECT_TRUE(pBar->HasCapture());
    EXPECT_EQ(bar.GetDragRect(), pBar->GetRect()) << "the drag rectangle starts at the bar";
    Mouse(wxEVT_LEFT_UP, 2);
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_FALSE(pBar->HasCapture());
    EXPECT_TRUE(bar.GetDragRect().IsEmpty()) << "the drag rectangle is gone";
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(pBar->GetPosition().x, 100);
}

// Press at 2 and motion to 32 moves the drag rectangle from 100 to 130; release at 52 puts the bar
// at 150, the left control is 150 - 10 = 140 wide, and the right one starts at 155 and is 390 -
// 155 = 235 wide.
TEST_F(SplitterBar, DragMovesTheBarAndItsNeighboursAndReportsTheEdge)
{
    Mouse(wxEVT_LEFT_DOWN, 2);
    Mouse(wxEVT_MOTION, 32);
    EXPECT_EQ(bar.GetDragRect().x, 130) << "the drag rectangle follows the mouse";
    EXPECT_EQ(pBar->GetPosition().x, 100) << "the bar waits for the release";
    Key('A');
    EXPECT_TRUE(bar.IsDragging()) << "other keys are ignored";
    Mouse(wxEVT_MOTION, 52);
    Mouse(wxEVT_LEFT_UP, 52);
    EXPECT_EQ(pBar->GetPosition().x, 150);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(150, kBarId));
    EXPECT_EQ(pLeft->GetRect(), wxRect(10, 10, 140, 200)) << "the left control ends at the bar";
    EXPECT_EQ(pRight->GetRect(), wxRect(155, 10, 235, 200)) << "the right control starts after it";
}

// A fast drag whose last motion never came: the release says where the bar goes.
TEST_F(SplitterBar, TheReleaseDecidesWhereTheBarLands)
{
    // Motion reached 22 but the release is at 62, so the bar lands at 100 + 60 = 160, not 120.
    Mouse(wxEVT_LEFT_DOWN, 2);
    Mouse(wxEVT_MOTION, 22);
    Mouse(wxEVT_LEFT_UP, 62);
    EXPECT_EQ(pBar->GetPosition().x, 160);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(160, kBarId));

    // With the real mouse: pressed, thrown 60 pixels and released at once.
    wxUIActionSimulator sim;
    // No yields between press, move and release, so the motion may never be delivered; from 160,
    // 60 pixels left lands at 100. The loop waits up to 20 x 10 ms for the second message.
    const wxPoint start = pBar->ClientToScreen(wxPoint(2, 100));
    sim.MouseMove(start);
    wxYield();
    sim.MouseDown();
    sim.MouseMove(start + wxPoint(-60, 0));
    sim.MouseUp();
    for (int i = 0; i < 20 && moves.size() < 2; ++i) {
        wxMilliSleep(10);
        wxYield();
    }
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1], std::make_pair(100, kBarId));
}

// The bar is drawn as a sash in the theme's colours, not left white like the controls beside it.
TEST_F(SplitterBar, TheBarCanBeSeen)
{
    // Refresh, Update and the yield loop let the painting reach the screen before it is captured.
    pBar->Refresh();
    pBar->Update();
    for (int i = 0; i < 10; ++i) {
        wxMilliSleep(10);
        wxYield();
    }
    const wxRect rect = pBar->GetScreenRect();
    wxBitmap shot(rect.GetSize());
    {
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const wxImage image = shot.ConvertToImage();
    const wxColour background = pParent->GetBackgroundColour();
    int nInk = 0;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            const wxColour pixel(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
            // Counts pixels that are neither white nor the parent's background.
            nInk += pixel != *wxWHITE && pixel != background;
        }
    }
    // At least two such pixels per row, e.g. 400 for the 200 pixel tall bar.
    EXPECT_GE(nInk, rect.height * 2) << "a ridge along each side at least";
}

// Each way of ending a drag keeps the move: Escape after +20 gives 120, the right button after -10
// from 120 gives 110, and lost capture after +10 gives 120, with one message each.
TEST_F(SplitterBar, EscapeRightButtonAndLostCaptureApplyThePositionReached)
{
    Mouse(wxEVT_LEFT_DOWN, 2);
    Mouse(wxEVT_MOTION, 22);
    Key(WXK_ESCAPE);
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_FALSE(pBar->HasCapture());
    EXPECT_EQ(pBar->GetPosition().x, 120);

    Mouse(wxEVT_LEFT_DOWN, 2);
    Mouse(wxEVT_MOTION, -8);
    Mouse(wxEVT_RIGHT_DOWN, -8);
    EXPECT_EQ(pBar->GetPosition().x, 110);

    Mouse(wxEVT_LEFT_DOWN, 2);
    Mouse(wxEVT_MOTION, 12);
    pBar->ReleaseMouse();
    // ReleaseMouse sends no capture-lost event, so the event the bar gets when another window
    // takes the mouse is delivered by hand.
    wxMouseCaptureLostEvent lost(pBar->GetId());
    pBar->GetEventHandler()->ProcessEvent(lost);
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_EQ(pBar->GetPosition().x, 120);
    EXPECT_EQ(moves.size(), 3u);
}

// Expected limits: 20 on the left, and on the right 390 - 10 - 5 = 375, which leaves the right
// control 390 - 380 = 10 wide.
TEST_F(SplitterBar, DragIsConfinedToTheMargins)
{
    // Left: the left control's left edge 10 + margin 10. Right: the right control's right edge 390
    // - margin 10, less the bar's width.
    Mouse(wxEVT_LEFT_DOWN, 2);
    Mouse(wxEVT_MOTION, -500);
    Mouse(wxEVT_LEFT_UP, -500);
    EXPECT_EQ(pBar->GetPosition().x, 20);
    EXPECT_EQ(pLeft->GetSize().x, 10);
    Mouse(wxEVT_LEFT_DOWN, 2);
    Mouse(wxEVT_MOTION, 900);
    Mouse(wxEVT_LEFT_UP, 900);
    EXPECT_EQ(pBar->GetPosition().x, 375);
    EXPECT_EQ(pRight->GetSize().x, 10);
}

// Top control spans y 220 to 240, bar 240 to 245, bottom 245 to 290; a 10 pixel drag puts the bar
// at 250, the top becomes 30 high and the bottom starts at 255 with 35 left.
TEST_F(SplitterBar, HorizontalBarMovesUpAndDown)
{
    wxWindow* const pTop = new wxWindow(pParent, 201, wxPoint(10, 220), wxSize(380, 20));
    wxWindow* const pHBar = new wxWindow(pParent, 202, wxPoint(10, 240), wxSize(380, 5));
    wxWindow* const pBottom = new wxWindow(pParent, 203, wxPoint(10, 245), wxSize(380, 45));
    CHSplitterBar hbar;
    hbar.Attach(pParent, 202);
    hbar.SetMargins(5, 5);
    hbar.AddBefore(201);
    hbar.AddAfter(203);
    wxYield();

    // Unlike Mouse, this sets no event object and no left-button flag on motion, and the bar is
    // still expected to follow.
    const auto send = [&](wxEventType type, int y) {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(100, y));
        pHBar->GetEventHandler()->ProcessEvent(event);
    };
    send(wxEVT_LEFT_DOWN, 2);
    send(wxEVT_MOTION, 12);
    send(wxEVT_LEFT_UP, 12);
    EXPECT_EQ(pHBar->GetPosition().y, 250);
    EXPECT_EQ(pTop->GetRect(), wxRect(10, 220, 380, 30));
    EXPECT_EQ(pBottom->GetRect(), wxRect(10, 255, 380, 35));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(250, 202));
}

TEST_F(SplitterBar, RealMouseDragsTheBar)
{
    // Four 10 pixel steps from client x 2 move the bar 40 pixels to 140, leaving the left control
    // 130 wide.
    wxUIActionSimulator sim;
    const wxPoint start = pBar->ClientToScreen(wxPoint(2, 100));
    sim.MouseMove(start);
    wxYield();
    sim.MouseDown();
    wxYield();
    for (int step = 1; step <= 4; ++step) {
        sim.MouseMove(start + wxPoint(10 * step, 0));
        wxYield();
    }
    sim.MouseUp();
    for (int i = 0; i < 20 && moves.empty(); ++i) {
        wxMilliSleep(10);
        wxYield();
    }
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], std::make_pair(140, kBarId));
    EXPECT_EQ(pLeft->GetSize().x, 130);
}

}  // namespace
