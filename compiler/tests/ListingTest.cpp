// Listings of compiled profiles: the codes the compiler writes read back, and files cut
// short reported where they end, never read past.

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "compiler/Listing.h"

namespace {

// An empty problem text means the lister found no fault. nOffset then stays 0, as in the cases
// below.
struct Listed {
    std::string strText;
    ListingProblem problem;
};

// Lists bytes held in storage of exactly their size, so a read past them is caught.
Listed List(std::string_view bytes, const CompiledLayout& layout) {
    // Unlike a std::string, this buffer has no trailing zero past the end that a string scan could
    // stop on by luck.
    const std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), exact.get());
    Listed listed;
    listed.problem = cmpl_ListCompiled(std::string_view(exact.get(), bytes.size()), layout, listed.strText);
    return listed;
}

// The file a profile compiles to, and its layout.
struct CompiledFile {
    std::string strBytes;
    CompiledLayout layout;
};

// Writes the text to a temporary file, compiles that file's bytes, and rebuilds the file image as
// title, zero byte, then code. That is the order in which the lister reads a file.
CompiledFile CompileText(std::string_view utf8) {
    test::TempDir dir;
    const std::string path = dir.Write("t.ev", utf8);
    const std::string text = test::ReadBytes(path);
    const CompileResult result = cmpl_CompileText(text, path);
    EXPECT_TRUE(result.bOk) << utf8;
    return {result.settings.strTitle + '\0' + std::string(result.code.begin(), result.code.end()),
            cmpl_LayoutOf(result.settings)};
}

// Every jump, reference and event slot of a listing points at the start of an
// instruction or the end of the code, and no byte code is unknown.
void ExpectTargetsOnInstructions(const std::string& listing) {
    // `starts` collects the address of each instruction line; `targets` collects the addresses
    // named by jumps, references and event slots.
    std::set<std::string> starts;
    std::vector<std::string> targets;
    std::istringstream lines(listing);
    const std::regex instruction("^([0-9a-f]{4,})  .*");
    // The first alternative catches lines ending in "at 0019" or "to 0000". The second catches
    // event slot lines such as "      0  0004".
    const std::regex target("(?:at|to) ([0-9a-f]{4,})$|^ +[0-9]+  ([0-9a-f]{4,})$");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // The "end of the code" line also begins with an address and two blanks, so the end counts
        // as a valid target.
        if (std::regex_match(line, match, instruction)) {
            starts.insert(match[1]);
        }
        if (std::regex_search(line, match, target)) {
            targets.push_back(match[1].matched ? match[1] : match[2]);
        }
        EXPECT_EQ(line.find("unknown byte code"), std::string::npos) << line;
    }
    // Ensures the check is not passed vacuously by a listing with no targets at all.
    EXPECT_FALSE(targets.empty());
    for (const std::string& t : targets) {
        EXPECT_TRUE(starts.contains(t)) << "target " << t << " is no instruction";
    }
}

TEST(Listing, SmallFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        CompiledLayout layout;
        const char* listing;
        // An empty problem with offset 0 means the file lists without fault.
        const char* problem = "";
        size_t offset = 0;
    };
    // In the first case, title "abc" and its zero take 4 bytes, then two 2-byte slots hold 0004
    // and 0 (empty). Code offsets count from the start of the image, table included, so the first
    // instruction is at 0004. In the cut cases the offset is where the fault begins. "abc" has no
    // zero, so 3. The table's second slot starts at file offset 4. A cut instruction is reported
    // at its own start, offset 2, just after "t\0".
    const std::vector<Case> cases = {
        {"event table and code", std::string("abc\0\4\0\0\0\x81\7\xff", 11), {.nEventCount = 2, .nTableBytes = 4},
         "title \"abc\"\ncode image: 7 bytes from file offset 4; offsets of 2 bytes, #M operand of 1 bytes\n"
         "events: 2 slots\n      0  0004\n      1  empty\ncode:\n"
         "0004  81 07                     7\n0006  ff                        #. end\n0007  end of the code\n"},
        {"every code once, offsets of one byte",
         std::string("\0\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x40\x12\x44\x19\x42\x1b\x8a\x00"
                     "\x80\xc0\xe1\0\x82\x2c\x01\x84\x00\x00\x00\x80\x00\xfe\x00", 37),
         {.nAddrWidth = 1},
         "title \"\"\ncode image: 36 bytes from file offset 1; offsets of 1 bytes, #M operand of 1 bytes\n"
         "events: no event table\ncode:\n"
         "0000  01                        +\n0001  02                        -\n0002  03                        &\n"
         "0003  04                        |\n0004  05                        ~\n0005  06                        ^\n"
         "0006  07                        *\n0007  08                        /\n0008  09                        >\n"
         "0009  0a                        <\n000a  0b                        ?\n000b  0c                        (\n"
         "000c  0d                        )\n000d  40 12                     #M 1 2\n"
         "000f  44 19                     #I if, else at 0019\n"
         "0011  42 1b                     #e else, end at 001b\n"
         "0013  8a 00                     reference to 0000\n0015  80 c0 e1 00               string \"Аб\"\n"
         "0019  82 2c 01                  300\n001c  84 00 00 00 80            2147483648\n"
         "0021  00                        unknown byte code 00\n0022  fe                        unknown byte code fe\n"
         "0023  00                        unknown byte code 00\n0024  end of the code\n"},
        {"no zero after the title", "abc", {}, "title \"abc\" (no zero byte after it)\n", "the file ends inside its title", 3},
        {"table cut", std::string("t\0\4\0\0", 5), {.nEventCount = 2, .nTableBytes = 4},
         "title \"t\"\ncode image: 3 bytes from file offset 2; offsets of 2 bytes, #M operand of 1 bytes\n"
         "events: 2 slots\n      0  0004 (past the end of the code)\n0002  ** the file ends inside the event table (slot 1)\n",
         "the file ends inside the event table (slot 1)", 4},
        {"number cut", std::string("t\0\x84\1\2", 5), {},
         "title \"t\"\ncode image: 3 bytes from file offset 2; offsets of 2 bytes, #M operand of 1 bytes\n"
         "events: no event table\ncode:\n0000  84 01 02                  ** the file ends inside the operand of a number (4 bytes, 2 left)\n",
         "the file ends inside the operand of a number (4 bytes, 2 left)", 2},
        {"string cut", std::string("t\0\x80xy", 5), {},
         "title \"t\"\ncode image: 3 bytes from file offset 2; offsets of 2 bytes, #M operand of 1 bytes\n"
         "events: no event table\ncode:\n0000  80 78 79                  ** the file ends inside a string (no zero byte)\n",
         "the file ends inside a string (no zero byte)", 2},
        {"jump cut, offsets of four bytes", std::string("t\0\x42\0\0\0", 6), {.nAddrWidth = 4},
         "title \"t\"\ncode image: 4 bytes from file offset 2; offsets of 4 bytes, #M operand of 1 bytes\n"
         "events: no event table\ncode:\n0000  42 00 00 00               ** the file ends inside the operand of #e (4 bytes, 3 left)\n",
         "the file ends inside the operand of #e (4 bytes, 3 left)", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Listed listed = List(c.bytes, c.layout);
        EXPECT_EQ(listed.strText, c.listing);
        EXPECT_EQ(listed.problem.strText, c.problem);
        EXPECT_EQ(listed.problem.nOffset, c.offset);
    }
}

// Profiles of every layout: what the compiler writes, the listing reads in step.
TEST(Listing, FollowsWhatTheCompilerWrites) {
    // The profiles differ in their ## settings, so they compile to different offset and #M operand
    // widths. Each listing must read back without fault and with every target on an instruction.
    const std::vector<const char*> profiles = {
        "##V 3\n#S 0 1 #I 2 #e 3 #i #.\n#S 2 r: \"строка\" r #I 70000 #i #M 1 2 #.\n",
        "##A 1\n##V 2\n#S 1 #I #I 5 #e 6 #i #e 7 #i x #. x: #.\n",
        "##A 4\n##M 4\n##m 999\n##V 1\n#S 0 #M 123 456 l #I #i l: #.\n",
        "##A 3\n##M 0\n##V 5\n#S 4 #M 0 0 ( 1 + 2 ) * 3 #.\n#S 0 #.\n",
    };
    for (const char* profile : profiles) {
        SCOPED_TRACE(profile);
        const CompiledFile file = CompileText(profile);
        const Listed listed = List(file.strBytes, file.layout);
        EXPECT_EQ(listed.problem.strText, "") << listed.strText;
        ExpectTargetsOnInstructions(listed.strText);
    }
    // With ##M 4 the #M operand takes four bytes, and the listing must still show both numbers on
    // one line.
    const CompiledFile pairs = CompileText("##A 4\n##M 4\n##m 999\n#M 123 456\n");
    EXPECT_NE(List(pairs.strBytes, pairs.layout).strText.find("40 40 e2 01 00            #M 123 456\n"),
              std::string::npos);
}

TEST(Listing, ExampleAgainstItsGoldenFiles) {
    std::string bytes;
    std::istringstream hex(test::ReadBytes(std::string(GOLDEN_DIR) + "/device.evc.hex"));
    // The golden file holds whitespace-separated hex numbers, one per byte.
    for (unsigned byte = 0; hex >> std::hex >> byte;) {
        bytes += static_cast<char>(byte);
    }
    test::TempDir dir;
    for (const char* name : {"device.ev", "common.ev", "sounds.ev"}) {
        // The example's included files are copied beside it so its includes resolve. Only the
        // layout is taken from this compile; the bytes come from the golden file.
        std::filesystem::copy_file(std::string(EXAMPLES_DIR) + "/" + name, dir / name);
    }
    const CompileResult result = cmpl_CompileText(cmpl_EditorText(test::ReadBytes(dir / "device.ev")), dir / "device.ev");
    ASSERT_TRUE(result.bOk);
    const CompiledLayout layout = cmpl_LayoutOf(result.settings);
    const Listed listed = List(bytes, layout);
    EXPECT_EQ(listed.problem.strText, "");
    ExpectTargetsOnInstructions(listed.strText);
    const std::string goldenPath = std::string(GOLDEN_DIR) + "/device.evc.listing.txt";
    // On a mismatch the new listing is written beside the golden file instead of over it.
    if (test::ReadBytes(goldenPath) != listed.strText) {
        std::ofstream(goldenPath + ".new", std::ios::binary) << listed.strText;
        ADD_FAILURE() << "the listing differs; the new one is in " << goldenPath << ".new";
    }
    // Cut anywhere, the file is listed up to where it ends and the fault lies within it.
    for (size_t size = 0; size < bytes.size(); ++size) {
        // Tries every prefix length from 0 to one byte short of the whole file.
        const Listed cut = List(std::string_view(bytes).substr(0, size), layout);
        if (!cut.problem.strText.empty()) {
            // A reported fault never lies past the end of the cut file.
            EXPECT_LE(cut.problem.nOffset, size) << size;
        }
        // What was listed of the cut file is what the whole file lists there.
        std::istringstream lines(cut.strText);
        for (std::string line; std::getline(lines, line);) {
            // Only instruction lines are compared. Lines with "**" and the "end of the code" line
            // depend on where the file was cut. Surrounding the line with newlines makes it match
            // a whole line of the full listing, and the first line is the title, so no instruction
            // line starts the text.
            if (std::regex_search(line, std::regex("^[0-9a-f]{4}  [0-9a-f]")) && line.find("**") == std::string::npos &&
                line.find("end of the code") == std::string::npos) {
                EXPECT_NE(listed.strText.find("\n" + line + "\n"), std::string::npos) << size << ": " << line;
            }
        }
    }
}

}  // namespace
