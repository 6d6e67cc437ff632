#pragma once
// The commands the settings form sends up its parent chain, as menus and accelerators know them.

#include <wx/defs.h>

// Menu ids must stay below 32767, so the program's own commands have ids of their own and the
// file commands are the framework's.
enum FormCommandId {
    ID_FILE_NEW = wxID_NEW,
    ID_FILE_OPEN = wxID_OPEN,
    ID_FILE_CLOSE = wxID_CLOSE,
    ID_FILE_SAVE = wxID_SAVE,
    ID_TOOLS_PROGRAMMING = 22786,
    ID_VIEW_TOGGLE_FORM = 22802,
    // The next profile's tab, as the main window's F6 does.
    ID_NEXT_PANE = wxID_MDI_WINDOW_NEXT,
};
