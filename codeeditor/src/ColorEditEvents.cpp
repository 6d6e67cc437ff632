/*
 * Defines the custom event types the colour edit sends to its parent window.
 */
#include "codeeditor/ColorEditEvents.h"

wxDEFINE_EVENT(UWM_GET_TEXT_COLOR, CTextColorEvent);
wxDEFINE_EVENT(UWM_TEXT_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(UWM_CARET_MOVED, wxCommandEvent);
