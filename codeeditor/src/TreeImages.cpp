/*
 * Draws the six 16x16 icons of the code editor's tree in code and collects them in an image list.
 * Each painter draws onto a black bitmap through Draw, which then masks pure black out, so the
 * icons must use no pure black of their own. The list order is gear, folder, sheet, page with
 * arrow, bubbles and cubes, which gives their image indices 0 to 5.
 */
#include "codeeditor/TreeImages.h"

#include <cmath>
#include <functional>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

// Dark grey rather than black, since black pixels become transparent.
const wxColour kOutline(48, 48, 48);

// A 16x16 picture drawn on black, which the mask makes transparent.
wxBitmap Draw(const std::function<void(wxDC&)>& paint)
{
    wxBitmap bitmap(16, 16, 24);
    {
        // The memory DC closes at the end of this block, so the bitmap is no longer selected into
        // it when the mask is built from it.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        paint(dc);
    }
    bitmap.SetMask(new wxMask(bitmap, *wxBLACK));
    return bitmap;
}

void Gear(wxDC& dc)
{
    dc.SetPen(wxPen(kOutline));
    dc.SetBrush(wxBrush(wxColour(150, 150, 160)));
    for (int i = 0; i < 8; ++i) {
        // Eight teeth at 45 degree steps on a radius of 6 around (8, 8): i = 0 gives (14, 8) and i
        // = 2 gives (8, 14), each a 3x3 square centred there.
        const double angle = i * M_PI / 4;
        const int x = 8 + static_cast<int>(std::lround(6 * std::cos(angle)));
        const int y = 8 + static_cast<int>(std::lround(6 * std::sin(angle)));
        dc.DrawRectangle(x - 1, y - 1, 3, 3);
    }
    dc.DrawCircle(8, 8, 5);
    dc.SetBrush(wxBrush(wxColour(230, 230, 235)));
    dc.DrawCircle(8, 8, 2);
}

void Folder(wxDC& dc)
{
    dc.SetPen(wxPen(wxColour(150, 110, 20)));
    dc.SetBrush(wxBrush(wxColour(230, 180, 40)));
    dc.DrawRectangle(1, 3, 6, 3);
    dc.SetBrush(wxBrush(wxColour(255, 215, 80)));
    dc.DrawRectangle(1, 5, 14, 9);
}

void Sheet(wxDC& dc)
{
    dc.SetPen(wxPen(kOutline));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(2, 1, 12, 14);
    const wxColour lines[] = {wxColour(0, 0, 200), wxColour(200, 0, 0), wxColour(0, 140, 0), wxColour(160, 0, 160)};
    const int widths[] = {7, 5, 8, 4};
    for (int i = 0; i < 4; ++i) {
        dc.SetPen(wxPen(lines[i]));
        // Four short lines at y 4, 7, 10 and 13, each with its own colour and length.
        dc.DrawLine(4, 4 + 3 * i, 4 + widths[i], 4 + 3 * i);
    }
}

void PageWithArrow(wxDC& dc)
{
    dc.SetPen(wxPen(kOutline));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(1, 1, 11, 14);
    dc.SetPen(wxPen(wxColour(0, 150, 0)));
    dc.SetBrush(wxBrush(wxColour(0, 190, 0)));
    dc.DrawRectangle(5, 7, 6, 3);
    const wxPoint head[] = {{10, 4}, {15, 8}, {10, 12}};
    dc.DrawPolygon(3, head);
}

void Bubbles(wxDC& dc)
{
    dc.SetPen(wxPen(kOutline));
    dc.SetBrush(wxBrush(wxColour(200, 220, 255)));
    dc.DrawRoundedRectangle(0, 1, 9, 8, 2);
    dc.SetBrush(wxBrush(wxColour(255, 230, 200)));
    dc.DrawRoundedRectangle(6, 7, 10, 8, 2);
    dc.SetTextForeground(wxColour(0, 0, 160));
    dc.SetFont(wxFont(wxFontInfo(6).Bold()));
    dc.DrawText("?", 2, 0);
    dc.SetTextForeground(wxColour(200, 0, 0));
    dc.DrawText("!", 10, 6);
}

void Cubes(wxDC& dc)
{
    dc.SetPen(wxPen(wxColour(150, 110, 20)));
    dc.SetBrush(wxBrush(wxColour(255, 210, 60)));
    dc.DrawRectangle(1, 9, 7, 6);
    dc.DrawRectangle(8, 9, 7, 6);
    dc.SetBrush(wxBrush(wxColour(255, 225, 110)));
    dc.DrawRectangle(4, 3, 7, 6);
}

}  // namespace

wxImageList* CreateTreeImages()
{
    // Masks are on and room for six images is reserved; the list is created with new and handed to
    // the caller.
    auto* const pImages = new wxImageList(16, 16, true, 6);
    // The order here fixes each picture's index in the list.
    for (const auto& paint : {Gear, Folder, Sheet, PageWithArrow, Bubbles, Cubes}) {
        pImages->Add(Draw(paint));
    }
    return pImages;
}
