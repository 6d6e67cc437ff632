#pragma once
// Command ids of Belvane's menus, toolbar and accelerators. wx refuses menu ids above 32767, so the
// framework's commands use wx's standard ids and the program's own commands (32786 Programming,
// 32796 Find Next, 32797 Find Previous, 32802 Toggle form/code) the same numbers less 10000; the
// command that writes a settings form has the next free one. The
// settings form sends some of them too, so those come from its header.

#include <wx/defs.h>

#include "codeeditor/EditCommands.h"
#include "form/FormCommands.h"

enum ShellCommandId {
    ID_FILE_SAVE_AS = wxID_SAVEAS,
    ID_FILE_PRINT = wxID_PRINT,
    ID_FILE_PRINT_PREVIEW = wxID_PREVIEW,
    ID_FILE_PRINT_SETUP = wxID_PRINT_SETUP,
    ID_APP_EXIT = wxID_EXIT,
    ID_APP_ABOUT = wxID_ABOUT,
    ID_WINDOW_CASCADE = wxID_MDI_WINDOW_CASCADE,
    ID_WINDOW_TILE_HORZ = wxID_MDI_WINDOW_TILE_HORZ,
    ID_WINDOW_ARRANGE = wxID_MDI_WINDOW_ARRANGE_ICONS,
    ID_PREV_PANE = wxID_MDI_WINDOW_PREV,
    // Framework commands that wx has no id for.
    ID_VIEW_TOOLBAR = wxID_HIGHEST + 1,
    ID_VIEW_STATUS_BAR = wxID_HIGHEST + 2,
    ID_WINDOW_NEW = wxID_HIGHEST + 3,
    // The program's own commands.
    ID_PROGRAMMING = ID_TOOLS_PROGRAMMING,
    ID_EDIT_FIND_NEXT = 22796,
    ID_EDIT_FIND_PREVIOUS = 22797,
    ID_TOGGLE_FORM_CODE = ID_VIEW_TOGGLE_FORM,
    // Writes a first settings form beside a saved profile that has none.
    ID_TOOLS_CREATE_FORM = 22803,
};
