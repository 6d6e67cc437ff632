// Form page paths and the comparison of page addresses.

#include <gtest/gtest.h>

#include "form/FormPaths.h"

namespace {

// Each case pairs a profile path with the two page paths expected beside it. The extension after
// the last dot of the file name is replaced, so "dev.old.ev" keeps ".old". A profile without an
// extension ("/a.b/dev") just gets one appended, and the dot in its folder name is left alone. An
// empty profile path gives empty page paths.
TEST(FormPaths, PagesBesideTheProfile) {
    struct PathCase {
        const char* profile;
        const char* mht;
        const char* html;
    };
    const std::vector<PathCase> cases = {
        {"/home/u/dev.ev", "/home/u/dev.mht", "/home/u/dev.html"},
        {"/home/u/my profiles/d 1.ev", "/home/u/my profiles/d 1.mht", "/home/u/my profiles/d 1.html"},
        {"/a.b/dev", "/a.b/dev.mht", "/a.b/dev.html"},
        {"/x/dev.old.ev", "/x/dev.old.mht", "/x/dev.old.html"},
        {"dev.ev", "dev.mht", "dev.html"},
        {"", "", ""},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(GetFormMhtPath(c.profile), c.mht) << c.profile;
        EXPECT_EQ(GetFormHtmlPath(c.profile), c.html) << c.profile;
    }
}

TEST(FormPaths, SameFile) {
    struct SameCase {
        const char* a;
        const char* b;
        bool same;
    };
    const std::vector<SameCase> cases = {
        {"file:///home/u/dev.mht", "/other/folder/DEV.MHT", true},
        {"file:///home/u/dev.mht#top", "file:///home/u/dev.mht", true},
        {"file:///home/my%20dir/d%201.html", "/home/my dir/d 1.html", true},
        {"file:///home/u/dev.mht", "file:///home/u/dev.html", false},
        {"file:///home/u/dev.html", "file:///home/u/dev2.html", false},
        {"belvane-page:///150", "/150", true},
        {"belvane-page:///150", "belvane-page:///149", false},
        {"", "", true},
        {"", "file:///x/dev.mht", false},
    };
    for (const SameCase& c : cases) {
        EXPECT_EQ(IsSameFile(c.a, c.b), c.same) << c.a << " | " << c.b;
        // Every pair is also checked with its arguments swapped, so the comparison must give the
        // same answer in either order.
        EXPECT_EQ(IsSameFile(c.b, c.a), c.same) << c.b << " | " << c.a;
    }
}

}  // namespace
