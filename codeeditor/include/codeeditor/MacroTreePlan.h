#pragma once
// The macro tree's content, and what it shows after a check as edits to what it shows now: the edits
// are applied to the content and, in the same pass, to the tree control, so nodes that stay keep
// their expansion and selection.

#include <string>
#include <vector>

#include "compiler/Tables.h"

// What a node of the tree is; the control keeps each node's kind beside it.
enum MacroTreeNodeKind {
    TREE_NODE_NONE,        // no node
    TREE_NODE_ROOT,        // the profile
    TREE_NODE_REFERENCES,  // the folder "Ссылки"
    TREE_NODE_MACROS,      // the folder "Макросы"
    TREE_NODE_GROUP,       // a group under "Макросы"
    TREE_NODE_MACRO,       // a macro in its group
    TREE_NODE_REFERENCE,   // a reference under "Ссылки"
};

// The tree control's own handle of a node; null when no control shows the content.
using MacroTreeHandle = void*;

struct MacroTreeNode {
    MacroTreeNodeKind nKind = TREE_NODE_NONE;
    std::string strText;  // code page 1251
    std::vector<MacroTreeNode> arrChildren;
    MacroTreeHandle hItem = nullptr;
};

// The nodes under "Макросы" (groups, each with its macros) and under "Ссылки" (references), in tree order.
struct MacroTreeContent {
    std::vector<MacroTreeNode> arrGroups;
    std::vector<MacroTreeNode> arrReferences;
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

// The tree control as the edits change it.
class IMacroTreeControl {
public:
    // A new node at position nPosition among the children of hParent; a group's or a reference's
    // parent is null and means the folder of its kind. Returns the control's handle of the node.
    virtual MacroTreeHandle InsertNode(MacroTreeHandle hParent, int nPosition, MacroTreeNodeKind nKind,
                                       const std::string& text) = 0;
    // Deletes the node with its children.
    virtual void DeleteNode(MacroTreeHandle hNode) = 0;
    virtual void RenameNode(MacroTreeHandle hNode, const std::string& text) = 0;

protected:
    ~IMacroTreeControl() = default;
};

// The edits that turn current into the tree of the tables: groups in byte order (the empty group
// first), macros sorted in their group, references in table order.
std::vector<MacroTreeEdit> PlanMacroTree(const MacroTreeContent& current, const MacroTable& macros,
                                         const ReferenceTable& references);

// Applies edits to content and, given one, to the control that shows it.
void ApplyMacroTreeEdits(MacroTreeContent& content, const std::vector<MacroTreeEdit>& edits,
                         IMacroTreeControl* pControl = nullptr);
