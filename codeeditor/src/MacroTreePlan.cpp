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
        firstByName.try_emplace(record.strName, &record);
        usedGroups.insert(record.strGroup);
    }

    CTreeEditor editor(current);
    MacroTreeContent& content = editor.Content();

    for (int nGroup = static_cast<int>(content.arrGroups.size()) - 1; nGroup >= 0; --nGroup) {
        if (!usedGroups.contains(content.arrGroups[nGroup].strName)) {
            editor.Do({TREE_REMOVE_GROUP, nGroup, -1, {}});
        }
    }

    for (int nGroup = 0; nGroup < static_cast<int>(content.arrGroups.size()); ++nGroup) {
        const MacroTreeGroup& group = content.arrGroups[nGroup];
        for (int nIndex = static_cast<int>(group.arrMacros.size()) - 1; nIndex >= 0; --nIndex) {
            const auto found = firstByName.find(group.arrMacros[nIndex]);
            if (found == firstByName.end() || found->second->strGroup != group.strName) {
                editor.Do({TREE_REMOVE_MACRO, nGroup, nIndex, {}});
            }
        }
    }

    for (const MacroRecord& record : macros) {
        auto& groups = content.arrGroups;
        const auto place = std::lower_bound(groups.begin(), groups.end(), record.strGroup,
                                            [](const MacroTreeGroup& group, const std::string& name) {
                                                return group.strName < name;
                                            });
        const int nGroup = static_cast<int>(place - groups.begin());
        if (place == groups.end() || place->strName != record.strGroup) {
            editor.Do({TREE_INSERT_GROUP, nGroup, -1, record.strGroup});
        }
        // The children stay sorted, so the first one that does not sort before the name is the place.
        const std::vector<std::string>& children = groups[nGroup].arrMacros;
        const auto child = std::lower_bound(children.begin(), children.end(), record.strName);
        if (child == children.end() || *child != record.strName) {
            editor.Do({TREE_INSERT_MACRO, nGroup, static_cast<int>(child - children.begin()), record.strName});
        }
    }

    const size_t nShown = content.arrReferences.size();
    const size_t nCommon = std::min(nShown, references.size());
    for (size_t i = 0; i < nCommon; ++i) {
        if (content.arrReferences[i] != references[i].strName) {
            editor.Do({TREE_RENAME_REFERENCE, -1, static_cast<int>(i), references[i].strName});
        }
    }
    for (size_t i = nCommon; i < references.size(); ++i) {
        editor.Do({TREE_APPEND_REFERENCE, -1, -1, references[i].strName});
    }
    for (size_t i = nShown; i > nCommon; --i) {
        editor.Do({TREE_REMOVE_REFERENCE, -1, static_cast<int>(i - 1), {}});
    }
    return std::move(editor.Edits());
}

void ApplyMacroTreeEdits(MacroTreeContent& content, const std::vector<MacroTreeEdit>& edits)
{
    for (const MacroTreeEdit& edit : edits) {
        auto& groups = content.arrGroups;
        auto& references = content.arrReferences;
        switch (edit.nKind) {
        case TREE_REMOVE_GROUP:
            groups.erase(groups.begin() + edit.nGroup);
            break;
        case TREE_REMOVE_MACRO:
            groups[edit.nGroup].arrMacros.erase(groups[edit.nGroup].arrMacros.begin() + edit.nIndex);
            break;
        case TREE_INSERT_GROUP:
            groups.insert(groups.begin() + edit.nGroup, MacroTreeGroup{edit.strText, {}});
            break;
        case TREE_INSERT_MACRO:
            groups[edit.nGroup].arrMacros.insert(groups[edit.nGroup].arrMacros.begin() + edit.nIndex, edit.strText);
            break;
        case TREE_RENAME_REFERENCE:
            references[edit.nIndex] = edit.strText;
            break;
        case TREE_APPEND_REFERENCE:
            references.push_back(edit.strText);
            break;
        case TREE_REMOVE_REFERENCE:
            references.erase(references.begin() + edit.nIndex);
            break;
        }
    }
}
