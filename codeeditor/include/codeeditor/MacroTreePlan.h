#pragma once
// What the macro tree shows after a check, as edits to what it shows now: the dialog applies them to the
// tree control in order, so nodes that stay keep their expansion and selection.

#include <string>
#include <vector>

#include "compiler/Tables.h"

// One group node under "Макросы" and the names of its macro nodes, in tree order.
struct MacroTreeGroup {
    std::string strName;
    std::vector<std::string> arrMacros;
};

// The texts under "Макросы" (groups) and "Ссылки" (references), code page 1251.
struct MacroTreeContent {
    std::vector<MacroTreeGroup> arrGroups;
    std::vector<std::string> arrReferences;
};

enum MacroTreeEditKind {
    TREE_REMOVE_GROUP,      // group nGroup with its children
    TREE_REMOVE_MACRO,      // child nIndex of group nGroup
    TREE_INSERT_GROUP,      // new group strText at position nGroup
    TREE_INSERT_MACRO,      // new child strText at position nIndex of group nGroup
    TREE_RENAME_REFERENCE,  // reference nIndex takes the text strText
    TREE_APPEND_REFERENCE,  // new reference strText at the end
    TREE_REMOVE_REFERENCE,  // reference nIndex
};

// Positions count in the content as it is when the edit is applied, after the edits before it.
struct MacroTreeEdit {
    MacroTreeEditKind nKind = TREE_REMOVE_GROUP;
    int nGroup = -1;
    int nIndex = -1;
    std::string strText;

    bool operator==(const MacroTreeEdit&) const = default;
};

// The edits that turn current into the tree of the tables: groups in byte order (the empty group
// first), macros sorted in their group, references in table order.
std::vector<MacroTreeEdit> PlanMacroTree(const MacroTreeContent& current, const MacroTable& macros,
                                         const ReferenceTable& references);

// Applies edits to content, as the dialog applies them to its tree.
void ApplyMacroTreeEdits(MacroTreeContent& content, const std::vector<MacroTreeEdit>& edits);
