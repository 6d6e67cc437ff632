#pragma once
// The events the colour edit sends to its parent: the colour query, text changed and caret moved.

#include <wx/event.h>

#include "codeeditor/TextColorQuery.h"

// A colour query; the parent answers it in place, synchronously.
class CTextColorEvent : public wxCommandEvent {
public:
    CTextColorEvent(wxEventType type = wxEVT_NULL, int id = 0, TextColorQuery* pQuery = nullptr)
        : wxCommandEvent(type, id), m_pQuery(pQuery)
    {
    }

    TextColorQuery& GetQuery() const { return *m_pQuery; }
    wxEvent* Clone() const override { return new CTextColorEvent(*this); }

private:
    TextColorQuery* m_pQuery;
};

wxDECLARE_EVENT(UWM_GET_TEXT_COLOR, CTextColorEvent);
wxDECLARE_EVENT(UWM_TEXT_CHANGED, wxCommandEvent);
wxDECLARE_EVENT(UWM_CARET_MOVED, wxCommandEvent);
