#pragma once
// The standard edit commands, shared by the colour edit and the windows around it. They are the
// framework's own edit command ids, as menus, accelerators and the document manager know them.

#include <wx/defs.h>

enum EditCommandId {
    ID_EDIT_COPY = wxID_COPY,
    ID_EDIT_CUT = wxID_CUT,
    ID_EDIT_FIND = wxID_FIND,
    ID_EDIT_PASTE = wxID_PASTE,
    ID_EDIT_SELECT_ALL = wxID_SELECTALL,
    ID_EDIT_UNDO = wxID_UNDO,
    ID_EDIT_REDO = wxID_REDO,
};

inline constexpr EditCommandId kColorEditCommands[] = {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE,
                                                       ID_EDIT_SELECT_ALL, ID_EDIT_UNDO, ID_EDIT_REDO};
