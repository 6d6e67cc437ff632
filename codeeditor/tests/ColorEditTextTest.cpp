// SetText, ReplaceSelection and the size limit.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ColorEditTestHost.h"

namespace {

// Tests how the model stores text: the COLOREDIT_MAX_TEXT limit for SetText and for typing, and
// which control characters SetText drops or turns into LF. It also covers EqualAsEditorText,
// ReplaceSelection and the clamping of selections. A refused change beeps through the host and
// leaves the text and the undo steps as they were. An accepted change that alters the text raises
// TextChanged once. The tests check both through the CRecordingHost counters.
struct TextFixture : testing::Test {
    CRecordingHost host;
    std::unique_ptr<CColorEditModel> model = std::make_unique<CColorEditModel>(&host);
};

using TextLimit = TextFixture;
using SetText = TextFixture;
using ReplaceSelection = TextFixture;

TEST_F(TextLimit, TextAtTheLimitIsAcceptedAndOneMoreByteIsRefused)
{
    const std::string full(COLOREDIT_MAX_TEXT, 'x');
    ASSERT_TRUE(model->SetText(full));
    EXPECT_EQ(model->GetTextLength(), COLOREDIT_MAX_TEXT);
    EXPECT_EQ(host.nBeeps, 0);

    // Taken before the refused call, so the test shows that a refusal adds no undo step.
    const auto nSteps = model->GetUndoSteps().size();
    EXPECT_FALSE(model->SetText(full + "y"));
    EXPECT_EQ(host.nBeeps, 1);
    EXPECT_EQ(TextOf(*model), full);
    EXPECT_EQ(model->GetUndoSteps().size(), nSteps);
}

TEST_F(TextLimit, TypingIntoAFullBufferBeepsAndRecordsNothing)
{
    ASSERT_TRUE(model->SetText(std::string(COLOREDIT_MAX_TEXT, 'x')));
    model->SetSelection(10, 10, false, false);
    const auto nSteps = model->GetUndoSteps().size();
    const int nChanged = host.nTextChanged;
    model->OnChar('a', false);
    EXPECT_EQ(host.nBeeps, 1);
    EXPECT_EQ(model->GetTextLength(), COLOREDIT_MAX_TEXT);
    EXPECT_EQ(model->GetUndoSteps().size(), nSteps);
    EXPECT_EQ(host.nTextChanged, nChanged);
    EXPECT_EQ(model->GetCaretPos(), 10);

    // Replacing one byte by one keeps the length at the limit, so the change is accepted without a
    // beep.
    model->SetSelection(10, 11, false, false);
    model->OnChar('a', false);
    EXPECT_EQ(host.nBeeps, 1) << "replacing one character by one still fits";
    EXPECT_EQ(model->GetText()[10], 'a');
}

// The text is built to exactly the limit from ten-byte CR LF lines plus padding, and then three CR
// LF pairs push it six bytes over. Every CR is dropped before the size check. With k ten-byte
// lines the stored length is limit + 3 - k, which fits.
TEST_F(TextLimit, CrLfTextThatFitsWithoutItsCarriageReturnsIsAccepted)
{
    std::string crlf;
    while (crlf.size() + 10 <= static_cast<size_t>(COLOREDIT_MAX_TEXT)) {
        crlf += "abcdefgh\r\n";
    }
    crlf += std::string(COLOREDIT_MAX_TEXT - crlf.size(), 'z');
    crlf += "\r\n\r\n\r\n";  // longer than the limit only by its carriage returns
    ASSERT_GT(crlf.size(), static_cast<size_t>(COLOREDIT_MAX_TEXT));
    EXPECT_TRUE(model->SetText(crlf));
    EXPECT_EQ(host.nBeeps, 0);
    EXPECT_EQ(TextOf(*model).find('\r'), std::string::npos);
    EXPECT_LE(model->GetTextLength(), COLOREDIT_MAX_TEXT);
}

TEST_F(SetText, StoresTheTextWithoutControlCharacters)
{
    struct Case {
        const char* name;
        std::string in;
        std::string stored;
    };
    // A lone CR becomes LF instead of vanishing, and a NUL cuts the text short. In every case the
    // caret ends at the end of the text.
    const std::vector<Case> cases = {
        {"CR LF becomes LF", "a\r\nb\r\n", "a\nb\n"},
        {"a lone CR ends a line, so names on either side stay apart", "AB\rCD\r\rE", "AB\nCD\n\nE"},
        {"CR before CR LF", "a\r\r\nb", "a\n\nb"},
        {"tabs stay", "\tx\ty", "\tx\ty"},
        {"form feed and bell go", "a\fb\x07" "c", "abc"},
        {"code page 1251 bytes stay", "\xC0\xFF\xA8\xB8", "\xC0\xFF\xA8\xB8"},
        {"the text ends at a NUL", std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(model->SetText(c.in)) << c.name;
        EXPECT_EQ(TextOf(*model), c.stored) << c.name;
        EXPECT_EQ(model->GetCaretPos(), model->GetTextLength()) << c.name;
    }
}

// Each case is checked both ways round, and against comparing the two texts after
// RemoveControlChars, so the function must agree with that cleaning. "\r" turns into LF and so
// differs from an empty text, while a dropped form feed does not.
TEST(EditorText, EqualOnceBothAreAsTheEditHoldsThem)
{
    struct Case {
        const char* name;
        std::string a;
        std::string b;
        bool bEqual;
    };
    const std::vector<Case> cases = {
        {"CR LF against LF", "a\r\nb\r\n", "a\nb\n", true},
        {"lone CR against LF", "a\rb", "a\nb", true},
        {"lone CR is not nothing", "a\rb", "ab", false},
        {"form feed is dropped", "a\fb", "ab", true},
        {"a changed byte", "abc", "abd", false},
        {"one is longer", "abc", "ab", false},
        {"both empty", "", "\r", false},
        {"empty against a dropped control character", "", "\f", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualAsEditorText(c.a, c.b), c.bEqual) << c.name;
        EXPECT_EQ(EqualAsEditorText(c.b, c.a), c.bEqual) << c.name;
        EXPECT_EQ(EqualAsEditorText(c.a, c.b), RemoveControlChars(c.a) == RemoveControlChars(c.b)) << c.name;
    }
}

// After cleaning, "first\r\nline" and "first\nline" are the same stored text, so the second
// SetText neither notifies nor records a step. "second" then records one step, which undo
// reverses.
TEST_F(SetText, SameTextChangesNothingAndNewTextIsOneUndoStep)
{
    ASSERT_TRUE(model->SetText("first\r\nline"));
    model->ResetUndo();
    const int nChanged = host.nTextChanged;
    ASSERT_TRUE(model->SetText("first\nline"));
    EXPECT_EQ(host.nTextChanged, nChanged);
    EXPECT_FALSE(model->CanUndo());

    ASSERT_TRUE(model->SetText("second"));
    EXPECT_EQ(host.nTextChanged, nChanged + 1);
    model->Undo();
    EXPECT_EQ(TextOf(*model), "first\nline");
    EXPECT_FALSE(model->CanUndo());
}

TEST_F(ReplaceSelection, ReplacesTheSelectionAndPutsTheCaretAfterIt)
{
    ASSERT_TRUE(model->SetText("hello world"));
    model->SetSelection(11, 6, false, false);
    const int nChanged = host.nTextChanged;
    ASSERT_TRUE(model->ReplaceSelection("there\nyou", true, true));
    EXPECT_EQ(TextOf(*model), "hello there\nyou");
    EXPECT_EQ(model->GetAnchorPos(), 15);
    EXPECT_EQ(model->GetCaretPos(), 15);
    EXPECT_EQ(model->GetCaretLine(), 1);
    EXPECT_EQ(model->GetCaretColumn(), 3);
    EXPECT_EQ(model->GetLineCount(), 2);
    EXPECT_EQ(host.nTextChanged, nChanged + 1);
}

TEST_F(ReplaceSelection, EmptyControlHasOneLineAndTheCaretAtItsStart)
{
    EXPECT_EQ(model->GetLineCount(), 1);
    EXPECT_EQ(model->GetCaretLine(), 0);
    EXPECT_EQ(model->GetCaretColumn(), 0);
    EXPECT_FALSE(model->CanUndo());
    EXPECT_FALSE(model->CanRedo());
}

// Caret 400 clamps to the length 5, which selects "rt". A negative anchor clamps to 0.
TEST_F(ReplaceSelection, SelectionFromAnOlderTextIsClampedToThisOne)
{
    ASSERT_TRUE(model->SetText("short"));
    model->SetSelection(3, 400, true, true);
    EXPECT_EQ(model->GetAnchorPos(), 3);
    EXPECT_EQ(model->GetCaretPos(), 5);
    EXPECT_EQ(model->GetSelectedText(), "rt");
    model->SetSelection(-2, 1, false, false);
    EXPECT_EQ(model->GetAnchorPos(), 0);
}

}  // namespace
