// Re-tokenizing the same text into the same list allocates nothing: the editor
// runs the lexer on every keystroke.

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "compiler/Tags.h"

namespace {
size_t g_allocations = 0;
}  // namespace

void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace {

TEST(Allocation, RetokenizingTheSameTextAllocatesNothing) {
    std::string text;
    for (int i = 0; i < 200; ++i) {
        text += "/*! A description comment that is longer than a short string */\n"
                "NAME_" + std::to_string(i) + " { #M 12 30 \"a string of some length\" }\n"
                "#S " + std::to_string(i) + " label_" + std::to_string(i) + ": NAME_1 + 5 #.\n";
    }
    TagList tags;
    cmpl_StringToTags(text, tags);
    const size_t before = g_allocations;
    cmpl_StringToTags(text, tags);
    EXPECT_EQ(g_allocations, before);
}

TEST(Allocation, ASlowlyGrowingTextRarelyReallocates) {
    std::string text;
    TagList tags;
    const size_t before = g_allocations;
    for (int i = 0; i < 300; ++i) {
        text += "x ";
        cmpl_StringToTags(text, tags);
    }
    // A list that grows by a third each time it is full needs about log(300) / log(4/3) moves.
    EXPECT_LT(g_allocations - before, 30u);
}

}  // namespace
