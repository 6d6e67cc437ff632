#include "DcRowCanvas.h"

#include <pango/pangocairo.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include "compiler/Cp1251.h"

namespace {

wxColour ToColour(int32_t cr)
{
    return wxColour(GetRValue(cr), GetGValue(cr), GetBValue(cr));
}

// UTF-8 of every code page 1251 byte.
const std::string& Utf8Of(unsigned char c)
{
    static const auto* const pTable = [] {
        auto* const pUtf8 = new std::string[256];
        for (int b = 0; b < 256; ++b) {
            pUtf8[b] = Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
        }
        return pUtf8;
    }();
    return pTable[c];
}

}  // namespace

CDcRowCanvas::CDcRowCanvas(wxDC& dc, const wxFont& font, int nCharWidth, int nLineHeight)
    : m_dc(dc), m_nCharWidth(nCharWidth), m_nLineHeight(nLineHeight)
{
    m_dc.SetFont(font);
    m_dc.SetPen(*wxTRANSPARENT_PEN);
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    wxGraphicsContext* const pContext = m_dc.GetGraphicsContext();
    m_pCairo = pContext ? static_cast<cairo_t*>(pContext->GetNativeContext()) : nullptr;
    if (m_pCairo && font.GetNativeFontInfo()) {
        m_pLayout = pango_cairo_create_layout(m_pCairo);
        pango_layout_set_font_description(m_pLayout, font.GetNativeFontInfo()->description);
    }
}

CDcRowCanvas::~CDcRowCanvas()
{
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
    pango_layout_set_attributes(m_pLayout, m_pAttributes);
    cairo_move_to(m_pCairo, m_xRow, m_yRow);
    pango_cairo_show_layout(m_pCairo, m_pLayout);
    cairo_new_path(m_pCairo);
    pango_attr_list_unref(m_pAttributes);
    m_pAttributes = nullptr;
    m_rowText.clear();
    m_xNext = -1;
}
