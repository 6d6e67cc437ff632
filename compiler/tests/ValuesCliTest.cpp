// belvane-cli get and set on real files: what they print, what they write, their exit codes.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "compiler/Cp1251.h"

namespace {

using test::Quoted;
using test::RunCli;

// Both files use CR LF line breaks. The set tests compare whole files, so a change must keep them.
const char* const kInclude = "/*! Команда */\r\nLED {16}\r\n";
const char* const kProfile =
    "##T \"dev\"\r\n##V 1\r\n#F \"inc.ev\"\r\n##G \"Параметры\"\r\n/*! Громкость */\r\nVOLUME {5}\r\n"
    "NAME {\"Подъезд 1\"}\r\n#S 0 LED VOLUME #.\r\n";

// A profile dev.ev including inc.ev, both CR LF, and its compiled profile.
struct Site {
    // dir is declared first because profile and include are written into it by their initializers.
    // The constructor then compiles dev.ev, so every Site starts with dev.evc beside it.
    test::TempDir dir;
    std::string profile = dir.Write("dev.ev", kProfile);
    std::string include = dir.Write("inc.ev", kInclude);
    Site() { EXPECT_EQ(RunCli("compile dev.ev", dir.Path()).nStatus, 0); }
};

// get prints tab-separated rows with the file named without its folder. The included LED comes
// before the profile's own macros. NAME is printed without its quotes, and JSON reports them as
// "quoted". Run from "/", the quoted full path still finds the profile. An unknown name exits 1
// with nothing on stdout, and a missing profile exits 2.
TEST(ValuesCli, Get) {
    Site site;
    const auto all = RunCli("get dev.ev", site.dir.Path());
    EXPECT_EQ(all.nStatus, 0) << all.strErr;
    EXPECT_EQ(all.strOut,
              "name\tvalue\tgroup\tfile\tdescription\n"
              "LED\t16\t\tinc.ev\t Команда \n"
              "VOLUME\t5\tПараметры\tdev.ev\t Громкость \n"
              "NAME\tПодъезд 1\tПараметры\tdev.ev\t\n");
    const auto json = RunCli("get " + Quoted(site.profile) + " NAME --json", "/");
    EXPECT_EQ(json.nStatus, 0) << json.strErr;
    EXPECT_EQ(json.strOut,
              "[\n  {\"name\": \"NAME\", \"value\": \"Подъезд 1\", \"quoted\": true, \"group\": \"Параметры\", "
              "\"description\": \"\", \"file\": \"dev.ev\"}\n]\n");
    const auto unknown = RunCli("get dev.ev VOLUME SPEED", site.dir.Path());
    EXPECT_EQ(unknown.nStatus, 1);
    EXPECT_EQ(unknown.strOut, "");
    EXPECT_EQ(unknown.strErr, "belvane-cli: SPEED: not a macro of this profile\n");
    EXPECT_EQ(RunCli("get missing.ev", site.dir.Path()).nStatus, 2);
}

TEST(ValuesCli, Set) {
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* profile;  // UTF-8; nullptr: unchanged
        bool compiledAgain = false;
        const char* errorHas = "";
        const char* values = nullptr;  // values.json written first
    };
    // This is kProfile with only VOLUME's and NAME's values changed.
    const std::string changed =
        "##T \"dev\"\r\n##V 1\r\n#F \"inc.ev\"\r\n##G \"Параметры\"\r\n/*! Громкость */\r\nVOLUME {7}\r\n"
        "NAME {\"Подъезд 2\"}\r\n#S 0 LED VOLUME #.\r\n";
    // Exit status 0 means written, 1 a refused change and 2 bad arguments or input. In "from a
    // file" the command line's VOLUME=7 overrides the file's 3.
    const std::vector<Case> cases = {
        {"two values", "VOLUME=7 'NAME=Подъезд 2'", 0, changed.c_str()},
        {"and compiled", "--compile VOLUME=7 'NAME=Подъезд 2'", 0, changed.c_str(), true},
        {"from a file, the command line wins", "--from values.json VOLUME=7", 0, changed.c_str(), false, "",
         R"({"VOLUME": 3, "NAME": "Подъезд 2"})"},
        {"from stdin", "--from - < values.json", 0, changed.c_str(), false, "", R"({"VOLUME": 7, "NAME": "Подъезд 2"})"},
        {"nothing to change", "--compile VOLUME=5", 0, nullptr, true},
        {"does not compile", "--compile VOLUME=SPEED", 1, nullptr, false, "nothing written"},
        {"forbidden character", "VOLUME=7 'NAME=a/b'", 1, nullptr, false, "NAME: the value holds characters"},
        {"included macro", "LED=17", 1, nullptr, false, "LED: defined only in the included file"},
        {"unknown macro", "SPEED=1", 1, nullptr, false, "SPEED: not a macro of this profile"},
        {"not NAME=VALUE", "VOLUME", 2, nullptr, false, "'VOLUME' is not NAME=VALUE"},
        {"no values", "", 2, nullptr, false, "set needs NAME=VALUE or --from FILE"},
        {"bad values file", "--from values.json", 2, nullptr, false, "values.json: a JSON object", "[]"},
        {"missing values file", "--from none.json", 2, nullptr, false, "cannot read 'none.json'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Site site;
        const std::string evc = site.dir / "dev.evc";
        // The compiled profile is read before the run, so cases that must not recompile can
        // compare against it.
        const std::string oldCompiled = test::ReadBytes(evc);
        if (c.values) {
            site.dir.WriteBytes("values.json", c.values);
        }
        const auto run = RunCli("set dev.ev " + c.args, site.dir.Path());
        EXPECT_EQ(run.nStatus, c.status) << run.strErr;
        // find("") gives 0, so cases with an empty errorHas pass this check whatever is printed.
        EXPECT_NE(run.strErr.find(c.errorHas), std::string::npos) << run.strErr;
        EXPECT_EQ(Cp1251ToUtf8(test::ReadBytes(site.profile)), c.profile ? c.profile : kProfile);
        EXPECT_EQ(Cp1251ToUtf8(test::ReadBytes(site.include)), kInclude);
        // The compiled profile is the compile of what the profile now holds, or the one it had.
        const std::string compiled = test::ReadBytes(evc);
        if (c.compiledAgain) {
            // The expected compiled bytes come from compiling the written profile, beside an
            // unchanged include, in a separate folder.
            test::TempDir fresh;
            fresh.WriteBytes("dev.ev", test::ReadBytes(site.profile));
            fresh.Write("inc.ev", kInclude);
            ASSERT_EQ(RunCli("compile dev.ev", fresh.Path()).nStatus, 0);
            EXPECT_EQ(compiled, test::ReadBytes(fresh / "dev.evc"));
        } else {
            EXPECT_EQ(compiled, oldCompiled);
        }
    }
}

TEST(ValuesCli, IncludedFileOnlyWithTheFlag) {
    Site site;
    // Without --in-includes, LED=17 is refused (see the Set cases). With the flag, only inc.ev
    // changes and dev.ev stays as written.
    const auto run = RunCli("set dev.ev --in-includes --compile LED=17", site.dir.Path());
    EXPECT_EQ(run.nStatus, 0) << run.strErr;
    EXPECT_EQ(Cp1251ToUtf8(test::ReadBytes(site.include)), "/*! Команда */\r\nLED {17}\r\n");
    EXPECT_EQ(Cp1251ToUtf8(test::ReadBytes(site.profile)), kProfile);
    // A change the profile does not compile with puts the included file back.
    const auto refused = RunCli("set dev.ev --in-includes --compile LED=SPEED", site.dir.Path());
    EXPECT_EQ(refused.nStatus, 1);
    // The refused LED=SPEED leaves inc.ev with 17, the value from the previous run.
    EXPECT_EQ(Cp1251ToUtf8(test::ReadBytes(site.include)), "/*! Команда */\r\nLED {17}\r\n");
}

}  // namespace

namespace {

TEST(DumpCli, LayoutFromTheProfileOrTheFlags) {
    Site site;
    const std::string evc = test::ReadBytes(site.dir / "dev.evc");
    // cut.evc lacks the last two bytes of the 11-byte image, so dump stops inside an operand and
    // reports damage at file offset 8.
    site.dir.WriteBytes("cut.evc", evc.substr(0, evc.size() - 2));
    site.dir.WriteBytes("copy.evc", evc);
    struct Case {
        std::string args;
        int status;
        const char* outHas;
        const char* errHas = "";
    };
    // copy.evc has no copy.ev beside it, so its layout must come from both --events and --width,
    // with width 0 to 4. dev.evc takes its layout from dev.ev.
    const std::vector<Case> cases = {
        {"dev.evc", 0, "dev.evc: 11 bytes; layout from dev.ev: ##V 1, ##A 2, ##M 1, ##m 15\ntitle \"dev\"\n"},
        {"dev.evc --events 1 --width 1", 0, "layout from the flags: ##V 1, ##A 1"},
        {"copy.evc", 2, "", "of 'copy.evc' are not known: no profile copy.ev beside it (No such file or directory);\n"
                            "give --events N --width W\n"},
        {"copy.evc --events 1", 2, "", "give --width W as well"},
        {"copy.evc --events 1 --width 5", 2, "", "--width takes a number from 0 to 4, not '5'"},
        {"copy.evc --events 1 --width 2", 0, "0002  81 10                     16\n0004  81 05                     5\n"
                                             "0006  ff                        #. end\n0007  end of the code\n"},
        {"cut.evc --events 1 --width 2", 1, "0004  81                        ** the file ends inside the operand of a number", "cut.evc: damaged at file offset 8"},
        {"missing.evc", 2, "", "cannot read 'missing.evc'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const auto run = RunCli("dump " + c.args, site.dir.Path());
        EXPECT_EQ(run.nStatus, c.status) << run.strErr;
        EXPECT_NE(run.strOut.find(c.outHas), std::string::npos) << run.strOut;
        EXPECT_NE(run.strErr.find(c.errHas), std::string::npos) << run.strErr;
    }
    // A profile changed since: its layout is not taken on trust.
    site.dir.Write("dev.ev", std::string(kProfile) + "#S 0 #.\r\n");
    const auto changed = RunCli("dump dev.evc", site.dir.Path());
    EXPECT_EQ(changed.nStatus, 2);
    EXPECT_NE(changed.strErr.find("the profile dev.ev beside it compiles to other bytes"), std::string::npos);
}

}  // namespace
