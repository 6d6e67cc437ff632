// The highlighter's colour table, and its search by halves against a walk from the first tag.

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "codeeditor/TextHighlighter.h"

namespace {

// One expected answer: the colours and run length at a text position.
struct Expected {
    const char* name;
    int nPos;
    int32_t crText;
    int32_t crBack;
    int nRunLength;
};

constexpr int32_t kWhite = COLOR_WHITE;

// Holds the tag list and both tables that GetTextColor reads.
struct HighlighterFixture : testing::Test {
    TagList tags;
    MacroTable macros;
    ReferenceTable references;

    // Passes only the tags before the end tag, so tags left over from a longer earlier text are
    // never searched.
    TextColorQuery Ask(int nPos)
    {
        TextColorQuery query;
        query.nPos = nPos;
        GetTextColor(TagsBeforeEnd(tags), macros, references, query);
        return query;
    }
};

using Highlighter = HighlighterFixture;

// The run length counts from the asked position to the end of its token: "// note" has 7
// characters, so asking at 3 gives 4, and the string token "\"str\"" gives 5.
TEST_F(Highlighter, ColoursEachTagKind)
{
    const std::string text = "// note\n#S 1 ##V /* c */ M R x 12 \"str\" L: + { } @ /*! d */";
    cmpl_StringToTags(text, tags);
    macros.DefineMacro("M", "1", "", "p.ev", "");
    references.DeclareReference("R", "p.ev");
    references.DeclareReference("L", "p.ev");
    const auto at = [&](const char* piece) { return static_cast<int>(text.find(piece)); };
    const std::vector<Expected> cases = {
        {"line comment, from its middle", 3, MakeColorRef(0, 150, 0), kWhite, 4},
        {"line end", 7, COLOR_BLACK, kWhite, 1},
        {"directive", at("#S"), MakeColorRef(0, 0, 255), kWhite, 2},
        {"number", at("1 ##"), MakeColorRef(200, 50, 180), kWhite, 1},
        {"setting", at("##V"), MakeColorRef(0, 0, 255), kWhite, 3},
        {"block comment", at("/* c"), MakeColorRef(0, 150, 0), kWhite, 7},
        {"macro name", at("M R"), MakeColorRef(30, 30, 30), kWhite, 1},
        {"reference name", at("R x"), MakeColorRef(0, 128, 128), kWhite, 1},
        {"other name", at("x 12"), MakeColorRef(48, 48, 48), kWhite, 1},
        {"longer number", at("12"), MakeColorRef(200, 50, 180), kWhite, 2},
        {"string", at("\"str"), MakeColorRef(200, 100, 50), kWhite, 5},
        {"colon", at(": +"), MakeColorRef(106, 90, 205), kWhite, 1},
        {"operator", at("+"), COLOR_BLACK, kWhite, 1},
        {"open brace", at("{"), COLOR_BLACK, kWhite, 1},
        {"close brace", at("}"), COLOR_BLACK, kWhite, 1},
        {"unknown character", at("@"), COLOR_BLACK, MakeColorRef(255, 0, 0), 1},
        {"description comment", at("/*!"), MakeColorRef(0, 150, 0), kWhite, 8},
        {"blank", at(" @"), COLOR_BLACK, kWhite, 1},
        {"past the text", static_cast<int>(text.size()) + 5, COLOR_BLACK, kWhite, 1},
    };
    for (const Expected& c : cases) {
        const TextColorQuery query = Ask(c.nPos);
        EXPECT_EQ(query.crText, c.crText) << c.name;
        EXPECT_EQ(query.crBack, c.crBack) << c.name;
        EXPECT_EQ(query.nRunLength, c.nRunLength) << c.name;
    }
}

// A name in both tables takes the reference colour only until the macro table also holds it.
TEST_F(Highlighter, MacroTableIsAskedBeforeTheReferenceTable)
{
    cmpl_StringToTags("BOTH", tags);
    references.DeclareReference("BOTH", "p.ev");
    EXPECT_EQ(Ask(0).crText, MakeColorRef(0, 128, 128));
    macros.DefineMacro("BOTH", "", "", "p.ev", "");
    EXPECT_EQ(Ask(0).crText, MakeColorRef(30, 30, 30));
}

// With no tags at all the answer is black on white with a run of 1.
TEST_F(Highlighter, EmptyListAnswersBlackOnWhite)
{
    cmpl_StringToTags("", tags);
    const TextColorQuery query = Ask(0);
    EXPECT_EQ(query.crText, COLOR_BLACK);
    EXPECT_EQ(query.crBack, kWhite);
    EXPECT_EQ(query.nRunLength, 1);
}

// The walk from the first tag up to the end tag that the search by halves replaces.
TextColorQuery AskByWalking(const TagList& tags, const MacroTable& macros, const ReferenceTable& references,
                            int nPos)
{
    // The walk stops at TAG_END because entries past it can be stale tags from an earlier, longer
    // text.
    for (const Tag& tag : tags) {
        if (tag.nKind == TAG_END) {
            break;
        }
        if (tag.nStart <= nPos && nPos <= tag.nEnd) {
            TextColorQuery query;
            query.nPos = nPos;
            // Asking with a single-tag span makes GetTextColor judge just the tag found by the
            // walk.
            GetTextColor(std::span<const Tag>(&tag, 1), macros, references, query);
            return query;
        }
    }
    // No tag covers the position: the same black on white, run of 1, as the empty list gives.
    return {nPos, 1, COLOR_BLACK, kWhite};
}

TEST_F(Highlighter, SearchByHalvesAgreesWithAWalkOverRandomTexts)
{
    const std::string alphabet = "ab_Z09 \t\n,#{}:;@\"/*!+-=";
    // A fixed seed makes every run test the same texts.
    std::mt19937 random(1251);
    macros.DefineMacro("a", "", "", "p.ev", "");
    references.DeclareReference("b", "p.ev");
    for (int nText = 0; nText < 200; ++nText) {
        // Every other text is shorter than the one before, so stale tags lie past the end tag.
        const size_t nLength = nText % 2 ? random() % 40 : 200 + random() % 200;
        std::string text;
        for (size_t i = 0; i < nLength; ++i) {
            text += alphabet[random() % alphabet.size()];
        }
        cmpl_StringToTags(text, tags);
        // The loop includes text.size(), so the position just past the text is also compared.
        for (int nPos = 0; nPos <= static_cast<int>(text.size()); ++nPos) {
            const TextColorQuery expected = AskByWalking(tags, macros, references, nPos);
            const TextColorQuery found = Ask(nPos);
            ASSERT_EQ(found.crText, expected.crText) << text << " at " << nPos;
            ASSERT_EQ(found.crBack, expected.crBack) << text << " at " << nPos;
            ASSERT_EQ(found.nRunLength, expected.nRunLength) << text << " at " << nPos;
        }
    }
}

}  // namespace
