// Macros, references and groups: the tables, collection, expansion and the name check.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "compiler/Cp1251.h"
#include "compiler/NameIndex.h"

namespace {

// Defining a name that already exists keeps one record (size stays 1). Body, group and file come
// from the later call, while the description stays the one the first call gave.
TEST(Tables, DefineMacroKeepsTheFirstDescription) {
    MacroTable macros;
    macros.DefineMacro("A", "1", "g1", "/p/a.ev", "first");
    macros.DefineMacro("A", "2", "g2", "/p/b.ev", "second");
    ASSERT_EQ(macros.size(), 1u);
    EXPECT_EQ(macros[0].strBody, "2");
    EXPECT_EQ(macros[0].strGroup, "g2");
    EXPECT_EQ(macros[0].strFile, "/p/b.ev");
    EXPECT_EQ(macros[0].strDescription, "first");
}

// Append copies records without merging names, so joined holds A, B, A (size 3). FindMacro returns
// the earliest record for a name, which is why A gives body "1" and not "3". A name that is absent
// gives nullptr.
TEST(Tables, JoinedTablesFindTheFirstRecord) {
    MacroTable first;
    first.DefineMacro("A", "1", "", "", "");
    MacroTable joined;
    joined.Append(first);
    joined.DefineMacro("B", "2", "g", "", "");
    MacroTable second;
    second.DefineMacro("A", "3", "", "", "");
    joined.Append(second);
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined.FindMacro("A")->strBody, "1");
    EXPECT_EQ(joined.FindMacro("C"), nullptr);
    EXPECT_TRUE(joined.HasGroupMacros("g"));
    EXPECT_FALSE(joined.HasGroupMacros("h"));
    joined.RemoveAll();
    EXPECT_TRUE(joined.empty());
}

// Declaring x again keeps one record and takes the later file, and strUses starts empty. AddGroup
// with an empty description leaves the stored description alone, while a non-empty one replaces
// it.
TEST(Tables, ReferencesAndGroups) {
    ReferenceTable references;
    references.DeclareReference("x", "/p/a.ev");
    references.DeclareReference("x", "/p/b.ev");
    ASSERT_EQ(references.size(), 1u);
    EXPECT_EQ(references.FindReference("x")->strFile, "/p/b.ev");
    EXPECT_EQ(references[0].strUses, "");

    GroupTable groups;
    groups.AddGroup("g", "first");
    groups.AddGroup("g", "");
    EXPECT_EQ(groups.FindGroup("g")->strDescription, "first");
    groups.AddGroup("g", "second");
    EXPECT_EQ(groups.FindGroup("g")->strDescription, "second");
    EXPECT_EQ(groups.size(), 1u);
}

// The index is built over an empty table and told of each pushed record through Add. Names repeat
// after 700 records (i % 700), so M5 sits at 5 and again at 705, and Find must still answer 5.
// M700 never occurs because i % 700 tops out at 699, so it gives -1.
TEST(Tables, NameIndexFindsTheFirstRecordAsTheTableGrows) {
    MacroTable macros;
    NameIndex<MacroTable> index(macros);
    for (int i = 0; i < 1000; ++i) {
        macros.push_back({"M" + std::to_string(i % 700), std::to_string(i), "", "", ""});
        index.Add(macros.size() - 1);
    }
    EXPECT_EQ(index.Find("M5"), 5);
    EXPECT_EQ(index.Find("M699"), 699);
    EXPECT_EQ(index.Find("M700"), -1);
    // A fresh index built over the already full table must give the same first-record answer as
    // the one grown by Add.
    EXPECT_EQ(NameIndex<MacroTable>(macros).Find("M10"), 10);
}

TEST(Collect, BodiesDescriptionsAndGroups) {
    test::TempDir dir;
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev",
                         "/*! Настройки звука */\n"
                         "##G \"Звук\"\n"
                         "/*! Громкость */\n"
                         "VOL { 5 /* c */\n}\n"
                         "RATE /* between */ {8000}\n"
                         "##G \"Прочее\"\n"
                         "/*! ignored */ VOL { 6 }\n"
                         "/*!*/ ##G \"Звук\"\n"
                         "EMPTY {}\n",
                         compiled);
    ASSERT_TRUE(compiled.bOk) << ::testing::PrintToString(test::Diagnostics(compiled.messages));
    ASSERT_EQ(compiled.macros.size(), 3u);
    const MacroRecord& volume = compiled.macros[0];
    EXPECT_EQ(volume.strName, "VOL");
    EXPECT_EQ(volume.strBody, " 6 ");
    EXPECT_EQ(volume.strGroup, Utf8ToCp1251("Прочее"));
    EXPECT_EQ(volume.strFile, dir / "t.ev");
    EXPECT_EQ(volume.strDescription, Utf8ToCp1251(" Громкость "));
    EXPECT_EQ(compiled.macros[1].strBody, "8000");
    EXPECT_EQ(compiled.macros[1].strDescription, "");
    EXPECT_EQ(compiled.macros[1].strGroup, Utf8ToCp1251("Звук"));
    EXPECT_EQ(compiled.macros[2].strBody, "");
    EXPECT_EQ(compiled.macros[2].strGroup, Utf8ToCp1251("Звук"));

    ASSERT_EQ(compiled.groups.size(), 2u);
    EXPECT_EQ(compiled.groups[0].strName, Utf8ToCp1251("Звук"));
    EXPECT_EQ(compiled.groups[0].strDescription, Utf8ToCp1251(" Настройки звука "));
    EXPECT_EQ(compiled.groups[1].strDescription, "");
}

// The body is the raw text between the braces, with the tab, the line comment and both line breaks
// kept.
TEST(Collect, BodyKeepsCommentsAndLineBreaks) {
    test::TempDir dir;
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev", "A {\n\t1 // one\n}", compiled);
    ASSERT_TRUE(compiled.bOk);
    EXPECT_EQ(compiled.macros[0].strBody, "\n\t1 // one\n");
}

// Message offsets count bytes of t.ev: in "##G 5" the 5 is at offset 4, hence 4-4. A trailing
// "##G" with no name adds nothing, so only 1 is compiled. An empty expected code with success
// means a group alone compiles to no bytes.
TEST(Collect, GroupAndReferenceErrors) {
    test::CheckCodeCases({
        {"group name must be a string", "##G 5", nullptr,
         {"t.ev:4-4: Ошибка: ожидается имя группы в кавычках."}},
        {"group at the end is ignored", "1 ##G", "81 01"},
        {"group after a comment", "##G /* c */ \"g\"", ""},
    });
}

// The recursion messages list the chain from the macro that starts the cycle. In the last
// recursion case the use is X at offset 24, yet the chain begins at A. Every unknown name gets its
// own message, and names inside a body that is never used are still checked.
TEST(Expand, Cases) {
    test::CheckCodeCases({
        {"use before definition", "A A { 7 }", "81 07"},
        {"empty body", "E {} 1 E 2", "81 01 81 02"},
        {"nested uses", "A { 1 B } B { 2 C 4 } C { 3 } A", "81 01 81 02 81 03 81 04"},
        {"direct recursion", "A { A } A", nullptr,
         {"t.ev:8-8: Ошибка: A > 'A': рекурсивное переопределение макросов."}},
        {"recursion through another macro", "A { B } B { A } A", nullptr,
         {"t.ev:16-16: Ошибка: A > 'B' > 'A': рекурсивное переопределение макросов."}},
        {"recursion below the use", "X { A } A { B } B { A } X", nullptr,
         {"t.ev:24-24: Ошибка: A > 'B' > 'A': рекурсивное переопределение макросов."}},
        {"names in an unused body must be known", "M { nothing }", nullptr,
         {"t.ev:4-10: Ошибка: 'nothing': макрос или ссылка не определена."}},
        {"every unknown name", "a 1 b", nullptr,
         {"t.ev:0-0: Ошибка: 'a': макрос или ссылка не определена.",
          "t.ev:4-4: Ошибка: 'b': макрос или ссылка не определена."}},
        {"names are case-sensitive", "a { 1 } A", nullptr,
         {"t.ev:8-8: Ошибка: 'A': макрос или ссылка не определена."}},
        {"comment between name and brace", "A /* c */ { 3 } A", "81 03"},
        {"Cyrillic names", "Громкость { 5 } Громкость", "81 05"},
    });
}

// A name ending in "_autoincr_", or the suffix alone, gives its body at the first use and one more
// at each later use. The body must be digits only: " 0 " gives 0 every time, and "007" gives 7
// then 8. With an empty body the first use gives nothing and the second gives 1, so "9" sits
// between them. Uses reached through ID advance the same counter.
TEST(Expand, Counters) {
    test::CheckCodeCases({
        {"counts from the body", "C_autoincr_ {0} C_autoincr_ C_autoincr_ C_autoincr_", "81 00 81 01 81 02"},
        {"blanks in the body stop counting", "C_autoincr_ { 0 } C_autoincr_ C_autoincr_", "81 00 81 00"},
        {"the suffix alone is a counter", "_autoincr_ {5} _autoincr_ _autoincr_", "81 05 81 06"},
        {"a shorter name is not", "autoincr_ {5} autoincr_ autoincr_", "81 05 81 05"},
        {"leading zeros", "N_autoincr_ {007} N_autoincr_ N_autoincr_", "81 07 81 08"},
        {"empty body counts from 0", "N_autoincr_ {} 9 N_autoincr_ N_autoincr_", "81 09 81 01"},
        {"past 2^32 the text keeps counting", "N_autoincr_ {4294967295} N_autoincr_ N_autoincr_",
         "84 FF FF FF FF 81 00"},
        {"through another macro", "ID { N_autoincr_ } N_autoincr_ {1} ID ID", "81 01 81 02"},
    });
}

// The definition fills tags 0 to 3, so tag 4 is the first use and tag 5 the second. Each tag keeps
// its own expansion ("0", then "1"), while the macro table keeps the written body "0".
TEST(Expand, EditorTablesKeepTheWrittenValueAndTagsKeepExpansions) {
    test::TempDir dir;
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev", "C_autoincr_ {0} C_autoincr_ C_autoincr_ x: x", compiled);
    ASSERT_TRUE(compiled.bOk);
    EXPECT_EQ(compiled.macros.FindMacro("C_autoincr_")->strBody, "0");

    const Tag& use = compiled.tags[4];
    ASSERT_EQ(use.strText, "C_autoincr_");
    ASSERT_NE(use.pExpansion, nullptr);
    EXPECT_EQ(use.pExpansion[0].strText, "0");
    EXPECT_EQ(compiled.tags[5].pExpansion[0].strText, "1");

    // The editor's references are copied before code generation places them.
    ASSERT_EQ(compiled.references.size(), 1u);
    EXPECT_EQ(compiled.references[0].strName, "x");
    EXPECT_EQ(compiled.references[0].strFile, dir / "t.ev");
    EXPECT_EQ(compiled.references[0].strUses, "");
}

// The expansions of a run of tags as text: each use's expansion in brackets after
// it, and what a splice stands for in its place.
std::string ExpansionTree(const Tag* run) {
    // Recursion follows pExpansion until the TAG_END that closes each run. For "A { 1 B } B { 2 }"
    // a use of A reads "A[1 B[2]]".
    std::string out;
    for (const Tag* tag = run; tag->nKind != TAG_END; ++tag) {
        if (!out.empty()) {
            out += ' ';
        }
        // A splice stands for a stretch shared between copies, so its run is written inline,
        // without brackets or the splice's own text.
        if (tag->nKind == TAG_SPLICE) {
            out += ExpansionTree(tag->pExpansion);
            continue;
        }
        out += tag->strText;
        if (tag->pExpansion) {
            out += '[' + ExpansionTree(tag->pExpansion) + ']';
        }
    }
    return out;
}

// The tags the walk reaches, each with the use it names as its origin and the
// file's use it came from by their offsets: "2<C@10|4>". Tags of the file are
// left out.
std::string Origins(const TagList& tags) {
    std::string out;
    // Tags with no origin belong to the file itself and are skipped. The lambda returns true for
    // every tag.
    ForEachExpanded(tags, [&](const Tag& tag, const Tag* origin, const Tag& fileTag) {
        if (origin) {
            // A nested use's offset is counted in the body holding it. In "A { 1 B }" the body is
            // " 1 B ", so B is at 3, which gives "2<B@3|28>" when A's use in the file is at 28.
            out += (out.empty() ? "" : " ") + std::string(tag.strText) + '<' + std::string(origin->strText) +
                   '@' + std::to_string(origin->nStart) + '|' + std::to_string(fileTag.nStart) + '>';
        }
        return true;
    });
    return out;
}
// Several uses of one body, nested or counting: each use's expansion, and each
// expanded tag's origin. Uses whose expansions come out the same share one run,
// yet each is the origin of its own.
TEST(Expand, EachUseIsTheOriginOfItsExpansion) {
    struct OriginCase {
        const char* name;
        const char* profile;
        const char* included;  // a.ev, when the profile includes it
        const char* tree;      // the profile's uses with their expansions
        const char* origins = nullptr;  // as Origins writes them, when checked
    };
    // "counter nested twice" shows the empty-body rule inside bodies: the first C_autoincr_
    // expands to nothing, and later uses give 1, 2 and 3 across both copies of A.
    const std::vector<OriginCase> cases = {
        {"one macro used three times", "A { 1 + 2 } A A A", nullptr, "A[1 + 2] A[1 + 2] A[1 + 2]",
         "1<A@12|12> +<A@12|12> 2<A@12|12> 1<A@14|14> +<A@14|14> 2<A@14|14> 1<A@16|16> +<A@16|16> "
         "2<A@16|16>"},
        {"nested", "A { 1 B } B { 2 C } C { 3 } A B A", nullptr,
         "A[1 B[2 C[3]]] B[2 C[3]] A[1 B[2 C[3]]]",
         "1<A@28|28> 2<B@3|28> 3<C@3|28> 2<B@30|30> 3<C@3|30> 1<A@32|32> 2<B@3|32> 3<C@3|32>"},
        {"the same macro twice in a body", "A { B B } B { 5 } A A", nullptr, "A[B[5] B[5]] A[B[5] B[5]]"},
        {"counter", "C_autoincr_ {0} C_autoincr_ C_autoincr_", nullptr, "C_autoincr_[0] C_autoincr_[1]"},
        {"counter in a body", "A { 1 C_autoincr_ } C_autoincr_ {7} A A", nullptr,
         "A[1 C_autoincr_[7]] A[1 C_autoincr_[8]]"},
        {"counter after a stretch the copies share", "A { 1 + 2 C_autoincr_ } C_autoincr_ {7} A A A", nullptr,
         "A[1 + 2 C_autoincr_[7]] A[1 + 2 C_autoincr_[8]] A[1 + 2 C_autoincr_[9]]",
         "1<A@40|40> +<A@40|40> 2<A@40|40> 7<C_autoincr_@7|40> 1<A@42|42> +<A@42|42> 2<A@42|42> "
         "8<C_autoincr_@7|42> 1<A@44|44> +<A@44|44> 2<A@44|44> 9<C_autoincr_@7|44>"},
        {"counter nested twice", "A { B 0 B } B { C_autoincr_ } C_autoincr_ {} A A", nullptr,
         "A[B[C_autoincr_[]] 0 B[C_autoincr_[1]]] A[B[C_autoincr_[2]] 0 B[C_autoincr_[3]]]"},
        {"counter beside a reference", "A { x C_autoincr_ } C_autoincr_ {9} x: A A", nullptr,
         "x : A[x C_autoincr_[9]] A[x C_autoincr_[10]]"},
        {"macro of an included file in a body", "#F \"a.ev\" A { I 1 } A A", "I { 2 J } J { 3 }",
         "A[I[2 J[3]] 1] A[I[2 J[3]] 1]"},
        {"counter of an included file in a body", "#F \"a.ev\" A { N_autoincr_ } A A", "N_autoincr_ {4}",
         "A[N_autoincr_[4]] A[N_autoincr_[5]]"},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        if (c.included) {
            dir.Write("a.ev", c.included);
        }
        test::Compiled compiled;
        test::CompileProfile(dir / "t.ev", c.profile, compiled);
        ASSERT_TRUE(compiled.bOk) << ::testing::PrintToString(test::Diagnostics(compiled.messages));
        std::string tree = ExpansionTree(compiled.tags.data());
        // Definitions are not expanded; only the uses after them matter here.
        const size_t close = tree.rfind('}');
        tree = close == std::string::npos ? tree : tree.substr(close + 2);
        EXPECT_EQ(tree, c.tree);
        if (c.origins) {
            EXPECT_EQ(Origins(compiled.tags), c.origins);
        }
    }
}

// A use's expansion is shared with the other uses of its macro when it comes
// out the same, and is its own when a counter makes it differ.
TEST(Expand, UsesShareAnExpansionThatComesOutTheSame) {
    test::TempDir dir;
    test::Compiled compiled;
    test::CompileProfile(dir / "t.ev", "A { 1 B } B { 2 } N_autoincr_ {0} C { N_autoincr_ } A A C C", compiled);
    ASSERT_TRUE(compiled.bOk);
    std::vector<const Tag*> uses;
    // Only the top-level tags with an expansion are collected, since definitions carry none: the
    // four are A, A, C, C. Both A uses must point at one run, while the C uses differ through
    // their counter.
    for (size_t i = 0; compiled.tags[i].nKind != TAG_END; ++i) {
        if (compiled.tags[i].pExpansion) {
            uses.push_back(&compiled.tags[i]);
        }
    }
    ASSERT_EQ(uses.size(), 4u);
    EXPECT_EQ(uses[0]->pExpansion, uses[1]->pExpansion);
    EXPECT_NE(uses[2]->pExpansion, uses[3]->pExpansion);
    EXPECT_EQ(ExpansionTree(uses[3]->pExpansion), "N_autoincr_[1]");

    // Copies that differ by a counter share the stretches around it.
    test::Compiled counted;
    test::CompileProfile(dir / "t.ev", "D { 1 + 2 N_autoincr_ 3 * 4 } N_autoincr_ {0} D D D", counted);
    ASSERT_TRUE(counted.bOk);
    EXPECT_EQ(test::Hex(counted.code), "81 01 01 81 02 81 00 81 03 07 81 04 81 01 01 81 02 81 01 81 03 07 81 04 "
                                       "81 01 01 81 02 81 02 81 03 07 81 04");
    std::vector<const Tag*> copies;
    // Each D copy differs only in its counter, as the expected code shows. The test checks that
    // the second and third copies start with a splice pointing at the same shared "1 + 2" run.
    for (size_t i = 0; counted.tags[i].nKind != TAG_END; ++i) {
        if (counted.tags[i].pExpansion && counted.tags[i].strText == "D") {
            copies.push_back(counted.tags[i].pExpansion);
        }
    }
    ASSERT_EQ(copies.size(), 3u);
    ASSERT_EQ(copies[1][0].nKind, TAG_SPLICE);
    EXPECT_EQ(copies[1][0].pExpansion, copies[2][0].pExpansion);
    EXPECT_EQ(ExpansionTree(copies[2]), "1 + 2 N_autoincr_[2] 3 * 4");
}

// Expansions met again compile from their known code; a directive that reads its
// operands out of one, comments and nested uses inside it, and a reset of the
// code between uses all give what compiling the tags one by one gives.
TEST(Expand, SharedExpansionsCompileAsTheirTags) {
    // Each expected image is what compiling the expanded tags one at a time would give. This holds
    // even when a directive takes operands from a reused expansion or the code is reset between
    // uses.
    test::CheckCodeCases({
        {"operands read out of a known expansion", "##V 4 N { 1 } N N #S N #M N N N",
         "00 00 0C 00 00 00 00 00 81 01 81 01 40 11 81 01"},
        {"comments and a nested use", "A { 1 /* c */ B 70000 } B { + 256 // x\n} A A A B A",
         "81 01 01 82 00 01 84 70 11 01 00 81 01 01 82 00 01 84 70 11 01 00 81 01 01 82 00 01 84 70 11 "
         "01 00 01 82 00 01 81 01 01 82 00 01 84 70 11 01 00"},
        {"the code reset between uses", "N { 5 } ##A 1 N N ##V 2 N #S 1 N", "00 04 81 05 81 05"},
    });
}

// A fault found in an expansion that several uses share is reported at the use
// whose expansion the code generator was in, not at the first one.
TEST(Expand, MessagesFromASharedExpansionPointAtTheirOwnUse) {
    // In "E { #e } #I E E" the second E is at offset 14, and that is where the error is reported,
    // not at 12. The warning case still compiles, so both code and warning are checked, and the
    // warning points at the second S, at 19.
    test::CheckCodeCases({
        {"else twice, the second use's", "E { #e } #I E E", nullptr,
         {"t.ev:14-14: Ошибка: 'E': неверное использование оператора условия."}},
        {"else twice, nested in the second use", "A { B } B { #e } #I A A", nullptr,
         {"t.ev:22-22: Ошибка: 'A': неверное использование оператора условия."}},
        {"an event defined again through a macro", "##V 4 S { #S 1 } S S", "00 00 08 00 00 00 00 00",
         {"t.ev:19-19: Предупреждение: 'S': множественное переопределение события."}},
    });
}

}  // namespace
