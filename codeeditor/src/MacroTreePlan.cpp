/*
 * Keeps the editor's macro tree in step with the compiler's tables by computing a list of edits
 * and replaying them. PlanMacroTree works on a copy of the shown content through CTreeEditor,
 * which applies each edit to the copy as soon as it is recorded. That way every later index refers
 * to the tree as already changed. ApplyMacroTreeEdits replays the same list on real content, and
 * with a control it creates, deletes and renames the control's items to match. Groups are kept
 * sorted by name and the macros within each group sorted too, while references follow table order.
 * Nodes that need no change keep their items.
 */
#include "codeeditor/MacroTreePlan.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

// std::string compares through char_traits<char>, which orders bytes as unsigned char: code page 1251
// byte order.

namespace {

// Records edits and applies each at once to the content they index.
class CTreeEditor {
public:
    explicit CTreeEditor(MacroTreeContent content) : m_content(std::move(content)) {}

    MacroTreeContent& Content() { return m_content; }
    std::vector<MacroTreeEdit>& Edits() { return m_edits; }

    // Applies the edit to the working copy with no control and then records it, so the recorded
    // list replays exactly the steps the copy went through.
    void Do(MacroTreeEdit edit)
    {
        ApplyMacroTreeEdits(m_content, {edit});
        m_edits.push_back(std::move(edit));
    }

private:
    MacroTreeContent m_content;
    std::vector<MacroTreeEdit> m_edits;
};

}  // namespace

std::vector<MacroTreeEdit> PlanMacroTree(const MacroTreeContent& current, const MacroTable& macros,
                                         const ReferenceTable& references)
{
    // FindMacro's answer (the first record of a name) and HasGroupMacros, each in one pass.
    std::unordered_map<std::string_view, const MacroRecord*> firstByName;
    std::unordered_set<std::string_view> usedGroups;
    for (const MacroRecord& record : macros) {
        // try_emplace leaves an existing entry in place, so a later record with the same name does
        // not replace the first.
        firstByName.try_emplace(record.strName, &record);
        // Macros outside any group add the empty name, so an empty-named group node survives while
        // such a macro exists.
        usedGroups.insert(record.strGroup);
    }

    CTreeEditor editor(current);
    MacroTreeContent& content = editor.Content();

    // Walks from the last group down, so a removal never shifts an index still to be visited.
    for (int nGroup = static_cast<int>(content.arrGroups.size()) - 1; nGroup >= 0; --nGroup) {
        if (!usedGroups.contains(content.arrGroups[nGroup].strText)) {
            editor.Do({TREE_REMOVE_GROUP, nGroup, -1, {}});
        }
    }

    for (int nGroup = 0; nGroup < static_cast<int>(content.arrGroups.size()); ++nGroup) {
        const MacroTreeNode& group = content.arrGroups[nGroup];
        for (int nIndex = static_cast<int>(group.arrChildren.size()) - 1; nIndex >= 0; --nIndex) {
            const auto found = firstByName.find(group.arrChildren[nIndex].strText);
            // A shown macro stays only if its name's first record exists and lies in this same
            // group. A macro that moved is removed here and inserted into its new group below.
            if (found == firstByName.end() || found->second->strGroup != group.strText) {
                editor.Do({TREE_REMOVE_MACRO, nGroup, nIndex, {}});
            }
        }
    }

    // Each record's group and name are found by binary search in the sorted copy and inserted only
    // when missing, at the place that keeps the order.
    for (const MacroRecord& record : macros) {
        auto& groups = content.arrGroups;
        const auto place = std::lower_bound(groups.begin(), groups.end(), record.strGroup,
                                            [](const MacroTreeNode& group, const std::string& name) {
                                                return group.strText < name;
                                            });
        const int nGroup = static_cast<int>(place - groups.begin());
        // A missing group is inserted at place's index. groups is then indexed again rather than
        // read through place, because the insert may move the vector's storage.
        if (place == groups.end() || place->strText != record.strGroup) {
            editor.Do({TREE_INSERT_GROUP, nGroup, -1, record.strGroup});
        }
        // The children stay sorted, so the first one that does not sort before the name is the place.
        const std::vector<MacroTreeNode>& children = groups[nGroup].arrChildren;
        const auto child = std::lower_bound(children.begin(), children.end(), record.strName,
                                            [](const MacroTreeNode& macro, const std::string& name) {
                                                return macro.strText < name;
                                            });
        if (child == children.end() || child->strText != record.strName) {
            editor.Do({TREE_INSERT_MACRO, nGroup, static_cast<int>(child - children.begin()), record.strName});
        }
    }

    // References are matched by position. Shown A B C against table A X renames index 1 to X and
    // removes index 2. Shown A against table A B C appends B and C.
    const size_t nShown = content.arrReferences.size();
    const size_t nCommon = std::min(nShown, references.size());
    for (size_t i = 0; i < nCommon; ++i) {
        if (content.arrReferences[i].strText != references[i].strName) {
            editor.Do({TREE_RENAME_REFERENCE, -1, static_cast<int>(i), references[i].strName});
        }
    }
    for (size_t i = nCommon; i < references.size(); ++i) {
        editor.Do({TREE_APPEND_REFERENCE, -1, -1, references[i].strName});
    }
    // Removes from the last index down to nCommon, so each removal index is still valid when it is
    // applied.
    for (size_t i = nShown; i > nCommon; --i) {
        editor.Do({TREE_REMOVE_REFERENCE, -1, static_cast<int>(i - 1), {}});
    }
    // Moves the recorded list out; the working copy is dropped with the editor.
    return std::move(editor.Edits());
}

// Needs edits whose indices fit the content as changed by the edits before them, as
// PlanMacroTree's do when content matches what it planned against. Without a control only the
// content changes.
void ApplyMacroTreeEdits(MacroTreeContent& content, const std::vector<MacroTreeEdit>& edits,
                         IMacroTreeControl* pControl)
{
    // A new node of the content, shown by the control when there is one.
    const auto node = [pControl](MacroTreeHandle hParent, int nPosition, MacroTreeNodeKind nKind,
                                 const std::string& text) {
        // A new node starts with no children and a null item; it gets an item only when a control
        // inserts one.
        MacroTreeNode added{nKind, text, {}, nullptr};
        if (pControl) {
            added.hItem = pControl->InsertNode(hParent, nPosition, nKind, text);
        }
        return added;
    };
    // Deletes the control's item first, while the node holding its handle still exists, then
    // erases the node.
    const auto remove = [pControl](std::vector<MacroTreeNode>& nodes, int nIndex) {
        if (pControl) {
            pControl->DeleteNode(nodes[nIndex].hItem);
        }
        nodes.erase(nodes.begin() + nIndex);
    };
    for (const MacroTreeEdit& edit : edits) {
        auto& groups = content.arrGroups;
        auto& references = content.arrReferences;
        switch (edit.nKind) {
        case TREE_REMOVE_GROUP:
            remove(groups, edit.nGroup);
            break;
        case TREE_REMOVE_MACRO:
            remove(groups[edit.nGroup].arrChildren, edit.nIndex);
            break;
        case TREE_INSERT_GROUP:
            // Groups are inserted under a null parent handle, at the same index in the content and
            // in the control.
            groups.insert(groups.begin() + edit.nGroup, node(nullptr, edit.nGroup, TREE_NODE_GROUP, edit.strText));
            break;
        case TREE_INSERT_MACRO: {
            MacroTreeNode& group = groups[edit.nGroup];
            // Macros go under their group's own item, at the same index they take in arrChildren.
            group.arrChildren.insert(group.arrChildren.begin() + edit.nIndex,
                                     node(group.hItem, edit.nIndex, TREE_NODE_MACRO, edit.strText));
            break;
        }
        case TREE_RENAME_REFERENCE:
            // Renaming changes the text in place, so the reference keeps its existing item.
            if (pControl) {
                pControl->RenameNode(references[edit.nIndex].hItem, edit.strText);
            }
            references[edit.nIndex].strText = edit.strText;
            break;
        case TREE_APPEND_REFERENCE:
            // An appended reference goes at the current end, which is also its position in the
            // control.
            references.push_back(
                node(nullptr, static_cast<int>(references.size()), TREE_NODE_REFERENCE, edit.strText));
            break;
        case TREE_REMOVE_REFERENCE:
            remove(references, edit.nIndex);
            break;
        }
    }
}
