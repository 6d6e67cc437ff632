#pragma once
// Draws the colour edit's runs into a device context, shaping each row's text once.

#include <string>
#include <string_view>

#include <wx/dc.h>
#include <wx/font.h>

#include "codeeditor/ColorEditPainter.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoAttrList PangoAttrList;
typedef struct _cairo cairo_t;

// The resolution text is measured and drawn at: the screen's, which follows the desktop's text scale.
double ScreenResolution();

// The character cell of a fixed-pitch font, measured as the rows are drawn.
wxSize MeasureCell(const wxFont& font);

// Backgrounds become rectangles; the characters of a row's consecutive runs are drawn as one text
// whose colour changes at each run, because shaping text costs far more than drawing it.
class CDcRowCanvas final : public IColorEditCanvas {
public:
    CDcRowCanvas(wxDC& dc, const wxFont& font, int nCharWidth, int nLineHeight);
    ~CDcRowCanvas();
    CDcRowCanvas(const CDcRowCanvas&) = delete;
    CDcRowCanvas& operator=(const CDcRowCanvas&) = delete;

    void DrawRun(int x, int y, std::string_view cells, int32_t crText, int32_t crBack) override;
    void FillWhite(int x, int y, int cx, int cy) override;

private:
    void Flush();

    wxDC& m_dc;
    int m_nCharWidth;
    int m_nLineHeight;
    cairo_t* m_pCairo = nullptr;
    PangoLayout* m_pLayout = nullptr;
    PangoAttrList* m_pAttributes = nullptr;
    std::string m_rowText;
    int m_xRow = 0;
    int m_yRow = 0;
    int m_xNext = -1;
};
