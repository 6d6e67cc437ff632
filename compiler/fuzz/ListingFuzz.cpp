// Lists arbitrary bytes as a compiled profile under a layout taken from the first
// three bytes, and checks what a listing must always do: stay within the bytes and
// place a fault inside them.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "compiler/Listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    CompiledLayout layout;
    layout.nEventCount = static_cast<uint32_t>(data[0] | (data[1] & 0x3F) << 8);
    layout.nAddrWidth = (data[2] & 0x0F) % 5;
    layout.nPairWidth = (data[2] >> 4) % 5;
    layout.nPairBase = data[1] >> 6 == 0 ? 15 : 0xFFFFFFFFu >> (data[1] >> 6);
    layout.nTableBytes = layout.nEventCount * layout.nAddrWidth;
    const std::string_view file(reinterpret_cast<const char*>(data) + 3, size - 3);
    std::string listing;
    const ListingProblem problem = cmpl_ListCompiled(file, layout, listing);
    if (problem.nOffset > file.size() || listing.empty() ||
        (problem.strText.empty() && listing.find("end of the code") == std::string::npos &&
         file.find('\0') != std::string_view::npos)) {
        std::fprintf(stderr, "listing broke its promises at %zu: %s\n", problem.nOffset, problem.strText.c_str());
        std::abort();
    }
    return 0;
}
