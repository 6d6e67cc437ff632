// The macro tree after a check: the plan of edits from the tables, applied to what the tree shows.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codeeditor/MacroTreePlan.h"
#include "compiler/Cp1251.h"

namespace {

struct Macro {
    std::string strName;
    std::string strGroup;
};

MacroTable Macros(const std::vector<Macro>& macros)
{
    MacroTable table;
    for (const Macro& macro : macros) {
        table.push_back({macro.strName, "1", macro.strGroup, "/p/dev.ev", ""});
    }
    return table;
}

ReferenceTable References(const std::vector<std::string>& names)
{
    ReferenceTable table;
    for (const std::string& name : names) {
        table.push_back({name, "/p/dev.ev", "", -1});
    }
    return table;
}

// Plans the tree of the tables from current and applies the plan.
MacroTreeContent Refresh(MacroTreeContent current, const MacroTable& macros, const ReferenceTable& references,
                         std::vector<MacroTreeEdit>* pEdits = nullptr)
{
    const std::vector<MacroTreeEdit> edits = PlanMacroTree(current, macros, references);
    ApplyMacroTreeEdits(current, edits);
    if (pEdits) {
        *pEdits = edits;
    }
    return current;
}

std::string Show(const MacroTreeContent& content)
{
    std::string text;
    for (const MacroTreeNode& group : content.arrGroups) {
        text += "[" + group.strText + "]";
        for (const MacroTreeNode& macro : group.arrChildren) {
            text += " " + macro.strText;
        }
        text += ";";
    }
    text += " refs:";
    for (const MacroTreeNode& reference : content.arrReferences) {
        text += " " + reference.strText;
    }
    return text;
}

TEST(MacroTreePlan, GroupsAndMacrosAreSortedAndReferencesKeepTableOrder)
{
    struct Case {
        const char* name;
        std::vector<Macro> macros;
        std::vector<std::string> references;
        std::string expected;
    };
    const std::string cyrillicLow = std::string("Аб"_cp1251);
    const std::string cyrillicHigh = std::string("яя"_cp1251);
    const std::vector<Case> cases = {
        {"b then a appear as a, b", {{"b", "G"}, {"a", "G"}}, {}, "[G] a b; refs:"},
        {"no ##G: one group with an empty name", {{"X", ""}, {"A", ""}}, {}, "[] A X; refs:"},
        {"the empty group comes first", {{"m", "Zeta"}, {"n", ""}, {"o", "Alpha"}}, {}, "[] n;[Alpha] o;[Zeta] m; refs:"},
        {"byte order: upper case before lower", {{"a", "b"}, {"b", "B"}, {"c", "_"}}, {}, "[B] b;[_] c;[b] a; refs:"},
        {"code page 1251 bytes sort above ASCII", {{"x", cyrillicHigh}, {"y", cyrillicLow}, {"z", "z"}}, {},
         "[z] z;[" + cyrillicLow + "] y;[" + cyrillicHigh + "] x; refs:"},
        {"a name defined twice shows once", {{"a", "G"}, {"a", "G"}}, {}, "[G] a; refs:"},
        {"references in table order", {}, {"zeta", "alpha", "mid"}, " refs: zeta alpha mid"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(Refresh({}, Macros(c.macros), References(c.references))), c.expected) << c.name;
    }
}

TEST(MacroTreePlan, NextCheckMovesAddsAndRemovesInPlace)
{
    MacroTreeContent tree = Refresh({}, Macros({{"a", "G1"}, {"b", "G1"}, {"c", "G2"}}), References({"L1", "L2", "L3"}));
    ASSERT_EQ(Show(tree), "[G1] a b;[G2] c; refs: L1 L2 L3");

    // b moves to G2, c is deleted so G2 keeps only b, G3 appears, a reference is renamed and one goes.
    std::vector<MacroTreeEdit> edits;
    tree = Refresh(tree, Macros({{"a", "G1"}, {"b", "G2"}, {"d", "G3"}}), References({"L1", "Lx"}), &edits);
    EXPECT_EQ(Show(tree), "[G1] a;[G2] b;[G3] d; refs: L1 Lx");
    const std::vector<MacroTreeEdit> expected = {
        {TREE_REMOVE_MACRO, 0, 1, {}},          // b leaves G1
        {TREE_REMOVE_MACRO, 1, 0, {}},          // c is gone
        {TREE_INSERT_MACRO, 1, 0, "b"},         // b joins G2
        {TREE_INSERT_GROUP, 2, -1, "G3"},
        {TREE_INSERT_MACRO, 2, 0, "d"},
        {TREE_RENAME_REFERENCE, -1, 1, "Lx"},
        {TREE_REMOVE_REFERENCE, -1, 2, {}},
    };
    EXPECT_EQ(edits, expected) << "nodes that stay are not touched";

    // The group whose last macro was deleted goes with its node; an unchanged check changes nothing.
    tree = Refresh(tree, Macros({{"a", "G1"}, {"d", "G3"}}), References({"L1", "Lx"}), &edits);
    EXPECT_EQ(Show(tree), "[G1] a;[G3] d; refs: L1 Lx");
    EXPECT_EQ(edits, (std::vector<MacroTreeEdit>{{TREE_REMOVE_GROUP, 1, -1, {}}}));
    tree = Refresh(tree, Macros({{"a", "G1"}, {"d", "G3"}}), References({"L1", "Lx"}), &edits);
    EXPECT_TRUE(edits.empty());

    // Everything gone: the tree empties.
    tree = Refresh(tree, {}, {}, &edits);
    EXPECT_EQ(Show(tree), " refs:");
}

TEST(MacroTreePlan, NameDefinedInTwoGroupsShowsInBoth)
{
    // Joined tables (a profile and its included files) may hold a name twice.
    const MacroTable macros = Macros({{"a", "G1"}, {"a", "G2"}});
    MacroTreeContent tree = Refresh({}, macros, {});
    EXPECT_EQ(Show(tree), "[G1] a;[G2] a; refs:");
    tree = Refresh(tree, macros, {});
    EXPECT_EQ(Show(tree), "[G1] a;[G2] a; refs:");
}

}  // namespace
