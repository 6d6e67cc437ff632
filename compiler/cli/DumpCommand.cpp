// dump: a compiled profile as a listing.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Commands.h"
#include "compiler/Compile.h"
#include "compiler/Listing.h"

namespace {

// A flag's number within 0..maximum; false after saying what is wrong.
bool NumberFlag(const CliArguments& arguments, std::string_view flag, uint32_t maximum, uint32_t& value) {
    // Callers ask only for flags the command line gave, checked through Value beforehand, so the
    // pointer is dereferenced without a test.
    const std::string& text = *arguments.Value(flag);
    char* end = nullptr;
    // errno is cleared so that an ERANGE from strtoull can be told apart from a value left over
    // from an earlier call.
    errno = 0;
    const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
    // strtoull accepts a sign, so "-0" would parse to 0 and pass every other test; the leading '-'
    // test refuses it. "12x" leaves end on 'x', and text beyond unsigned long long sets errno.
    if (text.empty() || *end != '\0' || errno != 0 || n > maximum || text[0] == '-') {
        std::fprintf(stderr, "belvane-cli: %.*s takes a number from 0 to %u, not '%s'\n", static_cast<int>(flag.size()),
                     flag.data(), maximum, text.c_str());
        return false;
    }
    // The cast keeps every bit, since n is at most maximum, itself a uint32_t.
    value = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

int DumpCompiled(const CliArguments& arguments) {
    const std::string& path = arguments.arrOperands[0];
    std::string bytes;
    if (const int readError = cmpl_ReadFile(path, bytes); readError != 0) {
        std::fprintf(stderr, "belvane-cli: cannot read '%s': %s\n", path.c_str(), std::strerror(readError));
        return 2;
    }

    // The layout: from the flags when given, else from the profile beside it when that
    // compiles to exactly these bytes.
    const bool events = arguments.Value("--events") != nullptr;
    const bool width = arguments.Value("--width") != nullptr;
    CompiledLayout layout;
    std::string source;
    std::string profile = path;
    // Swaps the extension for ".ev": "out/dev.evc" loses its 4-character ".evc" and becomes
    // "out/dev.ev". A path with no extension gets ".ev" appended, and a path already ending in
    // ".ev" stays equal to path, which the next branch catches.
    profile.replace(profile.size() - std::filesystem::path(path).extension().string().size(), std::string::npos, ".ev");
    std::string why;
    std::string text;
    // Giving either flag skips the profile altogether; why is shown only if the other flag is
    // missing.
    if (events || width) {
        why = "both flags are needed together";
    } else if (profile == path) {
        why = "the file has the extension .ev";
    } else if (const int readError = cmpl_ReadFile(profile, text); readError != 0) {
        why = "no profile " + profile + " beside it (" + std::strerror(readError) + ")";
    } else {
        const CompileResult result = cmpl_CompileText(cmpl_EditorText(std::move(text)),
                                                      std::filesystem::absolute(profile).lexically_normal().string());
        if (!result.bOk) {
            why = "the profile " + profile + " beside it does not compile";
        } else if (bytes != result.settings.strTitle + std::string(1, '\0') +
                                std::string(result.code.begin(), result.code.end())) {
            why = "the profile " + profile + " beside it compiles to other bytes";
        } else {
            layout = cmpl_LayoutOf(result.settings);
            source = "from " + profile;
        }
    }
    if (source.empty()) {
        // The hint names only what is missing: with --events alone it says "give --width W as
        // well".
        if (!events || !width) {
            std::fprintf(stderr,
                         "belvane-cli: the event count (##V) and the offset width (##A) of '%s' are not known: %s;\n"
                         "give %s\n",
                         path.c_str(), why.c_str(),
                         events ? "--width W as well" : width ? "--events N as well" : "--events N --width W");
            return 2;
        }
        // Fields that no flag sets keep CompiledLayout's defaults.
        layout = CompiledLayout{};
        // The || chain stops at the first bad flag, so only that flag's message is printed.
        if (!NumberFlag(arguments, "--events", 65536, layout.nEventCount) ||
            !NumberFlag(arguments, "--width", 4, layout.nAddrWidth) ||
            (arguments.Value("--pair-width") && !NumberFlag(arguments, "--pair-width", 4, layout.nPairWidth))) {
            return 2;
        }
        // For example, --events 100 --width 2 gives a 200-byte table. The largest values, 65536 ×
        // 4, still fit in uint32_t.
        layout.nTableBytes = layout.nEventCount * layout.nAddrWidth;
        source = "from the flags";
    }

    std::fprintf(stdout, "%s: %zu bytes; layout %s: ##V %u, ##A %u, ##M %u, ##m %u\n", path.c_str(), bytes.size(),
                 source.c_str(), layout.nEventCount, layout.nAddrWidth, layout.nPairWidth, layout.nPairBase);
    std::string listing;
    // Each chunk goes to stdout as it is produced, after the header line above.
    const ListingProblem problem = cmpl_ListCompiled(bytes, layout, listing, [](std::string& chunk) {
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
    });
    // Write errors are only sure to show once the buffer is flushed, and errno still holds the
    // cause of the failed write.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "belvane-cli: cannot write the listing: %s\n", std::strerror(errno));
        return 2;
    }
    // A damaged file is still listed up to the damage, and exits 1 rather than the 2 used for
    // usage and I/O failures.
    if (!problem.strText.empty()) {
        std::fprintf(stderr, "belvane-cli: %s: damaged at file offset %zu: %s\n", path.c_str(), problem.nOffset,
                     problem.strText.c_str());
        return 1;
    }
    return 0;
}
