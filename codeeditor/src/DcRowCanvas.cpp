/*
 * Implements IColorEditCanvas on a wxDC, drawing text through Pango and cairo when the DC has a
 * cairo graphics context. DrawRun paints each background at once but appends the run's characters,
 * as UTF-8, to a pending row text with one foreground colour attribute per run. Runs that follow
 * on at the same y and the next x share one text. Flush shapes that text once, sets each glyph to
 * its cell count and draws it at the row's start, and it runs when a run does not continue the
 * row, in FillWhite and in the destructor. Without a layout, each run is drawn with DrawText
 * instead.
 */
#include "DcRowCanvas.h"

#include <gdk/gdk.h>
#include <pango/pangocairo.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include <algorithm>

#include "compiler/Cp1251.h"

namespace {

// Splits the packed colour with GetRValue, GetGValue and GetBValue.
wxColour ToColour(int32_t cr)
{
    return wxColour(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// What each code page 1251 byte is drawn as, in UTF-8. Bytes that show no glyph of their own
// (DEL, the unassigned 0x98, the soft hyphen, the no-break space) get a visible mark.
const std::string& Utf8Of(unsigned char c)
{
    // The table is filled on the first call and kept for the program's life, so the returned
    // references stay valid.
    static const auto* const pTable = [] {
        auto* const pUtf8 = new std::string[256];
        for (int b = 0; b < 256; ++b) {
            pUtf8[b] = Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
        }
        for (const int b : {0x7F, 0x98, 0xAD}) {
            pUtf8[b] = "\u25AF";
        }
        pUtf8[0xA0] = "\u2423";
        return pUtf8;
    }();
    return pTable[c];
}

// Puts every character of a laid-out row into exactly one cell, whatever the advance of its glyph,
// so that a glyph from a fallback font cannot shift the rest of the row.
void FitGlyphsToCells(PangoLayout* pLayout, int nCharWidth)
{
    const int nCell = nCharWidth * PANGO_SCALE;
    const char* const pText = pango_layout_get_text(pLayout);
    for (GSList* pLine = pango_layout_get_lines_readonly(pLayout); pLine; pLine = pLine->next) {
        for (GSList* pRun = static_cast<PangoLayoutLine*>(pLine->data)->runs; pRun; pRun = pRun->next) {
            auto* const pItem = static_cast<PangoGlyphItem*>(pRun->data);
            PangoGlyphString* const pGlyphs = pItem->glyphs;
            const int nItemEnd = pItem->item->offset + pItem->item->length;
            for (int i = 0; i < pGlyphs->num_glyphs; ++i) {
                PangoGlyphGeometry& geometry = pGlyphs->glyphs[i].geometry;
                const int nCluster = pGlyphs->log_clusters[i];
                // Later glyphs of the same cluster get no width, so a cluster takes only the cells
                // its first glyph is given.
                if (i > 0 && pGlyphs->log_clusters[i - 1] == nCluster) {
                    geometry.width = 0;
                    continue;
                }
                // A cluster runs to the byte where the next cluster starts, or to the end of the
                // item.
                int nClusterEnd = nItemEnd;
                for (int j = i + 1; j < pGlyphs->num_glyphs; ++j) {
                    if (pGlyphs->log_clusters[j] != nCluster) {
                        nClusterEnd = pItem->item->offset + pGlyphs->log_clusters[j];
                        break;
                    }
                }
                int nChars = 0;
                for (int k = pItem->item->offset + nCluster; k < nClusterEnd; ++k) {
                    // Counts the bytes that are not UTF-8 continuation bytes, which gives the
                    // number of characters in the cluster.
                    nChars += (static_cast<unsigned char>(pText[k]) & 0xC0) != 0x80;
                }
                const int nWidth = std::max(1, nChars) * nCell;
                // Centres the glyph in its cells: with 8-pixel cells nCell is 8192 units, and a
                // glyph 9000 units wide moves 404 units left.
                geometry.x_offset += (nWidth - geometry.width) / 2;
                geometry.width = nWidth;
            }
        }
    }
}

}  // namespace

double ScreenResolution()
{
    GdkScreen* const pScreen = gdk_screen_get_default();
    const double dResolution = pScreen ? gdk_screen_get_resolution(pScreen) : -1.0;
    // Falls back to 96 when there is no default screen or it reports no positive resolution.
    return dResolution > 0 ? dResolution : 96.0;
}

namespace {

void UseScreenResolution(PangoLayout* pLayout, const wxFont& font)
{
    PangoContext* const pContext = pango_layout_get_context(pLayout);
    pango_cairo_context_set_resolution(pContext, ScreenResolution());
    if (const cairo_font_options_t* const pOptions = gdk_screen_get_font_options(gdk_screen_get_default())) {
        pango_cairo_context_set_font_options(pContext, pOptions);
    }
    // Tells the layout its context changed, so the new resolution and font options apply to the
    // next layout.
    pango_layout_context_changed(pLayout);
    pango_layout_set_font_description(pLayout, font.GetNativeFontInfo()->description);
}

}  // namespace

// Lays out one "A" on a 1 by 1 scratch surface and returns 1 by 1 for a font without native
// information. Width is rounded to the nearest pixel and height up, both at least 1: 8602 by 17613
// units give 8 by 18.
wxSize MeasureCell(const wxFont& font)
{
    if (!font.GetNativeFontInfo()) {
        return wxSize(1, 1);
    }
    cairo_surface_t* const pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* const pCairo = cairo_create(pSurface);
    PangoLayout* const pLayout = pango_cairo_create_layout(pCairo);
    UseScreenResolution(pLayout, font);
    pango_layout_set_text(pLayout, "A", 1);
    int nWidth = 0;
    int nHeight = 0;
    pango_layout_get_size(pLayout, &nWidth, &nHeight);
    g_object_unref(pLayout);
    cairo_destroy(pCairo);
    cairo_surface_destroy(pSurface);
    return wxSize(std::max(1, (nWidth + PANGO_SCALE / 2) / PANGO_SCALE),
                  std::max(1, (nHeight + PANGO_SCALE - 1) / PANGO_SCALE));
}

CDcRowCanvas::CDcRowCanvas(wxDC& dc, const wxFont& font, int nCharWidth, int nLineHeight)
    : m_dc(dc), m_nCharWidth(nCharWidth), m_nLineHeight(nLineHeight)
{
    m_dc.SetFont(font);
    // A transparent pen leaves rectangles without an outline, and transparent background mode
    // keeps DrawText from painting a box over the run's background.
    m_dc.SetPen(*wxTRANSPARENT_PEN);
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxGraphicsContext* const pContext = m_dc.GetGraphicsContext();
    // The graphics context's native object is taken as a cairo_t. With no graphics context or no
    // native font information, m_pLayout stays null and DrawRun uses DrawText.
    m_pCairo = pContext ? static_cast<cairo_t*>(pContext->GetNativeContext()) : nullptr;
    if (m_pCairo && font.GetNativeFontInfo()) {
        m_pLayout = pango_cairo_create_layout(m_pCairo);
        UseScreenResolution(m_pLayout, font);
    }
}

CDcRowCanvas::~CDcRowCanvas()
{
    // Pending row text reaches the DC only in Flush, so Flush runs before the attribute list and
    // layout are released.
    Flush();
    if (m_pAttributes) {
        pango_attr_list_unref(m_pAttributes);
    }
    if (m_pLayout) {
        g_object_unref(m_pLayout);
    }
}

void CDcRowCanvas::DrawRun(int x, int y, std::string_view cells, int32_t crText, int32_t crBack)
{
    m_dc.SetBrush(wxBrush(ToColour(crBack)));
    // Backgrounds are painted here, before Flush draws the row's buffered text, so that text lies
    // over every background of its row.
    m_dc.DrawRectangle(x, y, static_cast<int>(cells.size()) * m_nCharWidth, m_nLineHeight);
    if (!m_pLayout) {
        std::string utf8;
        for (const char c : cells) {
            utf8 += Utf8Of(static_cast<unsigned char>(c));
        }
        m_dc.SetTextForeground(ToColour(crText));
        m_dc.DrawText(wxString::FromUTF8(utf8), x, y);
        return;
    }
    // m_xNext is -1 after a flush, so the first run always starts a new row. A run at another y,
    // or not directly after the previous one, flushes first.
    if (y != m_yRow || x != m_xNext) {
        Flush();
        m_xRow = x;
        m_yRow = y;
    }
    if (!m_pAttributes) {
        m_pAttributes = pango_attr_list_new();
    }
    const auto nStart = static_cast<guint>(m_rowText.size());
    for (const char c : cells) {
        m_rowText += Utf8Of(static_cast<unsigned char>(c));
    }
    // Scaling by 257 maps 0 to 255 onto Pango's 0 to 65535, and the attribute spans just this
    // run's bytes in the row text.
    PangoAttribute* const pColour = pango_attr_foreground_new(
        static_cast<guint16>(GetRValue(crText) * 257), static_cast<guint16>(GetGValue(crText) * 257),
        static_cast<guint16>(GetBValue(crText) * 257));
    pColour->start_index = nStart;
    pColour->end_index = static_cast<guint>(m_rowText.size());
    pango_attr_list_insert(m_pAttributes, pColour);
    m_xNext = x + static_cast<int>(cells.size()) * m_nCharWidth;
}

void CDcRowCanvas::FillWhite(int x, int y, int cx, int cy)
{
    // Flushes first so buffered text is drawn before this fill and keeps its place in the drawing
    // order.
    Flush();
    m_dc.SetBrush(*wxWHITE_BRUSH);
    m_dc.DrawRectangle(x, y, cx, cy);
}

void CDcRowCanvas::Flush()
{
    if (m_rowText.empty()) {
        return;
    }
    pango_layout_set_text(m_pLayout, m_rowText.data(), static_cast<int>(m_rowText.size()));
    // One byte, one cell: fonts that join fi, fl or ff into one glyph must not do so here.
    pango_attr_list_insert(m_pAttributes, pango_attr_font_features_new("liga 0, clig 0, dlig 0"));
    pango_layout_set_attributes(m_pLayout, m_pAttributes);
    // Comes after the text and attributes are set, since the glyph widths it changes belong to the
    // layout they produce.
    FitGlyphsToCells(m_pLayout, m_nCharWidth);
    // pango_cairo_show_layout draws with the layout's top-left at the current point. The path is
    // then cleared so that point does not carry into later drawing.
    cairo_move_to(m_pCairo, m_xRow, m_yRow);
    pango_cairo_show_layout(m_pCairo, m_pLayout);
    cairo_new_path(m_pCairo);
    // The layout keeps its own reference to the list, and the next DrawRun makes a new one.
    pango_attr_list_unref(m_pAttributes);
    m_pAttributes = nullptr;
    m_rowText.clear();
    m_xNext = -1;
}
