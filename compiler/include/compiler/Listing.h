#pragma once
// A compiled profile (.evc) as a listing: its title, its event table and its code,
// one instruction a line. The file records neither the size of the event table nor
// the widths of the operands, so the reader supplies them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "compiler/Tables.h"
#include "compiler/Messages.h"

// What the bytes of a code image mean besides their codes.
struct CompiledLayout {
    uint32_t nEventCount = 0;  // ##V: slots of the event table
    uint32_t nAddrWidth = 2;   // ##A: bytes of every code offset, 0-4
    uint32_t nPairWidth = 1;   // ##M: bytes of the operand of #M, 0-4
    uint32_t nPairBase = 15;   // ##m: #M a b holds a x (base + 1) + b
    uint32_t nTableBytes = 0;  // bytes the event table takes: nEventCount x the width ##V saw
};

// The layout a compile left in its settings.
CompiledLayout cmpl_LayoutOf(const CompileSettings& settings);

// Where a listing stopped short.
struct ListingProblem {
    std::string strText;   // empty when the whole file was listed
    size_t nOffset = 0;    // file offset of the byte it concerns
};

// Appends the listing of a compiled profile's bytes (UTF-8 text) to listing, never
// reading past the bytes. With flush, listing is handed to it and emptied whenever it
// grows past 64 KiB, and once more at the end, so a large file is listed in little memory. Offsets in the code are code-image offsets, as jumps and
// the event table count them. A file that ends inside its title, its event table or
// an instruction is listed up to there and the problem returned.
ListingProblem cmpl_ListCompiled(std::string_view file, const CompiledLayout& layout, std::string& listing,
                                 const std::function<void(std::string&)>& flush = {});
