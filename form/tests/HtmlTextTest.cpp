// Text between code page 1251 and the engine, file addresses, and the built-in pages.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/Cp1251.h"
#include "form/HtmlResources.h"
#include "form/HtmlText.h"

namespace {

TEST(HtmlText, ScriptLiteralsAreAsciiWhateverTheText)
{
    struct Case {
        const char* name;
        std::string cp1251;
        std::string literal;
    };
    const std::vector<Case> cases = {
        {"plain", "abc", "\"abc\""},
        {"quotes and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line ends and tab", "a\r\n\tb", "\"a\\u000D\\u000A\\u0009b\""},
        {"markup characters cannot end a script", "</script>&", "\"\\u003C/script\\u003E\\u0026\""},
        {"Cyrillic", Utf8ToCp1251("Яё"), "\"\\u042F\\u0451\""},
        {"unassigned byte", "\x98", "\"\\u0098\""},
    };
    // The case name is streamed into the failure message, so a failing row names itself.
    for (const Case& c : cases) {
        EXPECT_EQ(htmltext::ToJsLiteral(c.cp1251), c.literal) << c.name;
    }
    // Line and paragraph separators never appear raw; other planes go as surrogate pairs.
    EXPECT_EQ(htmltext::Utf8ToJsLiteral("\xE2\x80\xA8 \xF0\x9F\x98\x80"), "\"\\u2028 \\uD83D\\uDE00\"");
}

TEST(HtmlText, EveryByteButZeroSurvivesTheTripToTheEngineAndBack)
{
    std::string bytes;
    // Holds bytes 1 through 255 once each. Zero is left out, since the test's name exempts it from
    // the trip.
    for (int b = 1; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    // ToEngine must give valid UTF-8, and FromEngine must give back all 255 bytes exactly, so the
    // two are inverse over every nonzero byte.
    const std::string unicode = htmltext::ToEngine(bytes);
    EXPECT_TRUE(IsValidUtf8(unicode));
    EXPECT_EQ(htmltext::FromEngine(unicode), bytes);
    // Four space-separated inputs: one character the code page holds, two it lacks, and one lone
    // byte that is not UTF-8. Each of the last three becomes one '?' and is never dropped.
    EXPECT_EQ(htmltext::FromEngine("\xE2\x82\xAC \xE4\xB8\xAD \xF0\x9F\x98\x80 \xFF"), "\x88 ? ? ?")
        << "a character the code page lacks, and a malformed byte, become '?'";
}

TEST(HtmlText, FileAddresses)
{
    struct Case {
        const char* name;
        std::string path;
        std::string url;
    };
    const std::vector<Case> cases = {
        {"plain", "/home/u/dev.ev", "file:///home/u/dev.ev"},
        {"folder keeps its slash", "/home/u/", "file:///home/u/"},
        {"blank, quote, hash, percent", "/a b/\"#%.ev", "file:///a%20b/%22%23%25.ev"},
        {"UTF-8 bytes", "/\xD0\xAF", "file:///%D0%AF"},
    };
    // Each case is checked both ways. Blank, quote, hash and percent are percent-encoded,
    // non-ASCII bytes are encoded one by one, and slashes stay, a trailing one included.
    for (const Case& c : cases) {
        EXPECT_EQ(htmltext::FileUrl(c.path), c.url) << c.name;
        EXPECT_EQ(htmltext::PathFromFileUrl(c.url), c.path) << c.name;
    }
    // A localhost authority is accepted and a fragment is dropped. Another scheme or another host
    // gives an empty path.
    EXPECT_EQ(htmltext::PathFromFileUrl("file://localhost/x/y#z"), "/x/y");
    EXPECT_EQ(htmltext::PathFromFileUrl("http://x/y"), "");
    EXPECT_EQ(htmltext::PathFromFileUrl("file://host/x"), "");
}

TEST(HtmlResources, TheHelpPageIsBuiltIn)
{
    // The page is searched as code page 1251 text, which is why the Cyrillic body text is
    // converted with Utf8ToCp1251 before the search.
    const std::string page(GetHtmlResource(151));
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"),
              std::string::npos);
    EXPECT_NE(page.find("lang=\"ru-RU\""), std::string::npos);
    EXPECT_NE(page.find("body {font-size: 8pt; color:black; font-family:Verdana; padding: 0; margin: 3; "
                        "background-color: lightyellow}"),
              std::string::npos);
    EXPECT_NE(page.find("<body id=\"CFormEditorDialog\"><div id=\"help_body\"><center>" +
                        Utf8ToCp1251("окно справки") + "</center></div></body>"),
              std::string::npos);
    // Numbers with no resource give an empty result rather than failing.
    EXPECT_TRUE(GetHtmlResource(0).empty());
    EXPECT_TRUE(GetHtmlResource(99999).empty());
}

}  // namespace
