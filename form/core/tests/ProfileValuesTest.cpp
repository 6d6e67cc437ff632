// Values read and set on real profile files as the settings form reads and rebuilds them.

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "compiler/Cp1251.h"
#include "compiler/ProfileFiles.h"
#include "form/ProfileValues.h"

namespace {

// inc.ev defines SHARED; the profile includes it. Line ends CR LF, a lone CR, a comment
// between a name and its brace, a quoted value, a multi-line value.
const std::string kIncluded = Utf8ToCp1251("SHARED {1}\r\n");
// Besides the cases the comment above lists, the text ends with "##V" and "#S" lines. Every
// expected result below keeps these lines as they are.
const std::string kProfile = Utf8ToCp1251(
    "#F \"inc.ev\"\r\n"
    "/*! Громкость */\r\n"
    "VOLUME {5}\r\n"
    "NAME /* имя */ {\"Подъезд 1\"}\r"
    "NOTE {\"a\r\nb\"}\r\n"
    "SPACED { 7 }\r\n"
    "##V 1\r\n#S 0 VOLUME #.\r\n");

// folder is declared before strProfile, so it exists when strProfile is set from it. Every Files
// object writes both files into a fresh temporary folder.
struct Files {
    CTempFolder folder;
    std::string strProfile = folder.Path("dev.ev");
    Files() {
        WriteBytes(folder.Path("inc.ev"), kIncluded);
        WriteBytes(strProfile, kProfile);
    }
    // The in-memory text is compiled rather than the file on disk. The profile's path is passed
    // too, so the included inc.ev written beside it can be found.
    CompileResult Compile() const { return cmpl_CompileText(cmpl_EditorText(kProfile), strProfile); }
};

TEST(ProfileValues, ReadAsTheFormFillsThem) {
    Files files;
    const CompileResult result = files.Compile();
    ASSERT_TRUE(result.bOk);
    std::vector<ProfileValue> values;
    std::string error;
    // SHARED comes first because the include line comes before every definition in the profile.
    ASSERT_TRUE(ReadProfileValues(result, cmpl_EditorText(kProfile), files.strProfile, values, error)) << error;
    std::vector<std::string> seen;
    for (const ProfileValue& v : values) {
        // Each value is turned into one UTF-8 line holding the name, the value, whether it was
        // quoted, the file name and the description, so the whole list is checked with one
        // comparison.
        seen.push_back(Cp1251ToUtf8(v.strName + "=" + v.strValue + (v.bQuoted ? " quoted" : "") + " in " +
                                    cmpl_FileNameOf(v.strFile) + " [" + v.strDescription + "]"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "SHARED=1 in inc.ev []",
                        "VOLUME=5 in dev.ev [ Громкость ]",
                        "NAME=Подъезд 1 quoted in dev.ev []",
                        "NOTE=a\nb quoted in dev.ev []",
                        "SPACED= 7  in dev.ev []",
                    }));
}

TEST(ProfileValues, SetChangesOnlyTheValues) {
    struct Case {
        const char* name;
        std::vector<ValueChange> changes;
        bool allowIncluded;
        const char* profile;   // UTF-8 expected profile bytes; nullptr: unchanged
        const char* included;  // the same for inc.ev
        std::vector<std::string> problems = {};
    };
    // Values equal to the stored ones produce no edit, even " 7 " and "a\nb" against "a\r\nb". Any
    // problem leaves both files unchanged, even for a valid change made in the same call. Each
    // forbidden character is named once, even though '/' appears twice. '€' is in code page 1251
    // and is accepted, while '→' is not.
    const std::vector<Case> cases = {
        {"plain value", {{"VOLUME", "6"}}, false,
         "#F \"inc.ev\"\r\n/*! Громкость */\r\nVOLUME {6}\r\nNAME /* имя */ {\"Подъезд 1\"}\rNOTE {\"a\r\nb\"}\r\n"
         "SPACED { 7 }\r\n##V 1\r\n#S 0 VOLUME #.\r\n", nullptr},
        {"quotes kept, comment before the brace kept", {{"NAME", "Подъезд 2"}}, false,
         "#F \"inc.ev\"\r\n/*! Громкость */\r\nVOLUME {5}\r\nNAME /* имя */ {\"Подъезд 2\"}\rNOTE {\"a\r\nb\"}\r\n"
         "SPACED { 7 }\r\n##V 1\r\n#S 0 VOLUME #.\r\n", nullptr},
        {"line breaks of a new value as the file's", {{"NOTE", "x\ny"}, {"SPACED", "8"}}, false,
         "#F \"inc.ev\"\r\n/*! Громкость */\r\nVOLUME {5}\r\nNAME /* имя */ {\"Подъезд 1\"}\rNOTE {\"x\r\ny\"}\r\n"
         "SPACED {8}\r\n##V 1\r\n#S 0 VOLUME #.\r\n", nullptr},
        {"equal values change nothing", {{"VOLUME", "5"}, {"NOTE", "a\nb"}, {"SPACED", " 7 "}}, false, nullptr,
         nullptr},
        {"the last of two values of one name wins", {{"VOLUME", "1"}, {"VOLUME", "5"}}, false, nullptr, nullptr},
        {"included macro only with the flag", {{"SHARED", "0"}}, true, nullptr, "SHARED {0}\r\n"},
        {"included macro refused", {{"SHARED", "0"}, {"VOLUME", "6"}}, false, nullptr, nullptr,
         {"SHARED: defined only in the included file '%/inc.ev' (--in-includes changes it there, for every "
          "profile that includes it)"}},
        {"unknown name refused", {{"SPEED", "1"}}, true, nullptr, nullptr, {"SPEED: not a macro of this profile"}},
        {"forbidden and foreign characters refused, each named once",
         {{"VOLUME", "a/b{c}/"}, {"NAME", "x\"y€→"}, {"NOTE", "a\rb\x01"}}, false, nullptr, nullptr,
         {"VOLUME: the value holds characters a macro's value cannot: «/», «{», «}" "» (forbidden: {}\"/, "
          "characters outside code page 1251, control characters but tab and line feed)",
          "NAME: the value holds characters a macro's value cannot: «\"», «→» (U+2192) (forbidden: {}\"/, "
          "characters outside code page 1251, control characters but tab and line feed)",
          "NOTE: the value holds characters a macro's value cannot: «\r» (U+000D), «\x01» (U+0001) (forbidden: "
          "{}\"/, characters outside code page 1251, control characters but tab and line feed)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Files files;
        const CompileResult result = files.Compile();
        ASSERT_TRUE(result.bOk);
        std::vector<FileEdit> edits;
        std::vector<std::string> problems;
        // Nothing is written here. The returned edits hold each file's old and new text, and the
        // loop below applies them to in-memory copies.
        const bool ok = PlanValueChanges(result, files.strProfile, kProfile, c.changes, c.allowIncluded, edits,
                                         problems);
        for (std::string& problem : problems) {
            // The temporary folder's root is replaced with "%" so that the expected message does
            // not depend on where the folder was made.
            if (const size_t at = problem.find(files.folder.Root()); at != std::string::npos) {
                problem.replace(at, files.folder.Root().size(), "%");
            }
        }
        EXPECT_EQ(problems, c.problems);
        EXPECT_EQ(ok, c.problems.empty());
        std::string profile = kProfile;
        std::string included = kIncluded;
        for (const FileEdit& edit : edits) {
            // A planned edit must always change its file. Edits for any path other than the
            // profile go to the inc.ev copy.
            EXPECT_NE(edit.strNew, edit.strOld);
            (edit.strPath == files.strProfile ? profile : included) = edit.strNew;
        }
        EXPECT_EQ(Cp1251ToUtf8(profile), c.profile ? c.profile : Cp1251ToUtf8(kProfile));
        EXPECT_EQ(Cp1251ToUtf8(included), c.included ? c.included : Cp1251ToUtf8(kIncluded));
    }
}

TEST(ProfileValues, ValuesFromJson) {
    struct Case {
        const char* json;
        std::vector<std::pair<std::string, std::string>> values;  // empty with error
        const char* error = "";
    };
    const std::vector<Case> cases = {
        {R"({"A": "1", "B": 25, "C": "x\ny \"q\" \u0416 \ud83d\ude00"})",
         {{"A", "1"}, {"B", "25"}, {"C", "x\ny \"q\" Ж 😀"}}},
        {" { } ", {}},
        {R"(["A"])", {}, "a JSON object of NAME: VALUE expected at offset 0"},
        {R"({"A": true})", {}, "a string or a number expected for A at offset 6"},
        {R"({"A": "1"} x)", {}, "text after the object at offset 11"},
        {R"({"A": "1")", {}, "',' or '}' expected at offset 9"},
        {R"({"A": "\ud83d"})", {}, "a string or a number expected for A at offset 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::vector<ValueChange> changes;
        std::string error;
        // Parsing succeeds exactly when no error is expected, and after an error no changes must
        // remain.
        EXPECT_EQ(ParseValuesJson(c.json, changes, error), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
        std::vector<std::pair<std::string, std::string>> values;
        for (const ValueChange& change : changes) {
            values.emplace_back(change.strName, change.strValue);
        }
        EXPECT_EQ(values, c.values);
    }
}

}  // namespace
