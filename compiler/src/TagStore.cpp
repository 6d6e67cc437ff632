#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "compiler/Tags.h"

namespace {

// Huge pages for the big blocks: one page fault per 2 MiB instead of one per 4 KiB,
// which is much of a big profile's compile otherwise.
constexpr size_t kHugePageBytes = size_t{2} << 20;

// Asks for huge pages for block, a multiple of kHugePageBytes aligned to it; only advice.
void AdviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (block) {
        madvise(block, bytes, MADV_HUGEPAGE);
    }
#else
    (void)block;
    (void)bytes;
#endif
}

constexpr size_t kTagChunk = 2048;
constexpr size_t kTextChunk = 32768;
constexpr size_t kBigBlockTags = kHugePageBytes / sizeof(Tag);

}  // namespace

// Uninitialised room for n tags (every tag handed out is written before it is
// read); a big block on huge pages.
Tag* cmpl_AllocateTags(size_t n) {
    void* block = nullptr;
    if (n < kBigBlockTags) {
        block = std::malloc(n * sizeof(Tag));
    } else if (n <= SIZE_MAX / sizeof(Tag) - kHugePageBytes / sizeof(Tag)) {
        const size_t bytes = (n * sizeof(Tag) + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        block = std::aligned_alloc(kHugePageBytes, bytes);
        AdviseHugePages(block, bytes);
    }
    if (!block) {
        throw std::bad_alloc();
    }
    return static_cast<Tag*>(block);
}

void cmpl_FreeTags(Tag* tags) noexcept {
    std::free(tags);
}

TagStore::~TagStore() {
    for (const Block& block : m_blocks) {
        cmpl_FreeTags(block.pTags);
    }
}

std::string_view TagStore::SetText(std::string_view text) {
    if (text.size() > m_text.capacity()) {
        // A text that grows by a keystroke at a time reallocates rarely.
        m_text.reserve(text.size() + text.size() / 2 + 256);
    }
    m_text.assign(text.data(), text.size());
    return m_text;
}

std::string_view TagStore::KeepText(std::string_view text) {
    if (text.size() > m_nTextsLeft) {
        const size_t size = std::max(text.size(), kTextChunk);
        m_texts.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_pTextsNext = m_texts.back().get();
        m_nTextsLeft = size;
    }
    char* copy = m_pTextsNext;
    if (!text.empty()) {
        std::memcpy(copy, text.data(), text.size());
    }
    m_pTextsNext += text.size();
    m_nTextsLeft -= text.size();
    return {copy, text.size()};
}

Tag* TagStore::NewTags(size_t n) {
    if (n > m_nTagsLeft) {
        // The next kept block that holds n, else a new one.
        size_t next = m_pTagsNext ? m_nBlock + 1 : 0;
        while (next < m_blocks.size() && m_blocks[next].nSize < n) {
            ++next;
        }
        if (next == m_blocks.size()) {
            // Small blocks first, so that a profile with few expansions does not
            // clear a huge page for them; huge ones once copies pile up.
            const size_t size = std::max(n, m_blocks.size() < 2 ? kTagChunk << (3 * m_blocks.size())
                                                               : kBigBlockTags);
            Tag* tags = cmpl_AllocateTags(size);
            m_blocks.push_back({tags, size});
        }
        m_nBlock = next;
        m_pTagsNext = m_blocks[next].pTags;
        m_nTagsLeft = m_blocks[next].nSize;
    }
    Tag* tags = m_pTagsNext;
    m_pTagsNext += n;
    m_nTagsLeft -= n;
    return tags;
}

Tag* TagStore::Adopt(TagList&& tags) {
    return m_adopted.emplace_back(std::move(tags)).data();
}

void TagStore::ClearExpansions() {
    m_texts.clear();
    m_complete.clear();
    m_adopted.clear();
    m_nTextsLeft = 0;
    m_pTextsNext = nullptr;
    m_nTagsLeft = 0;
    m_pTagsNext = nullptr;
}

TagStore& TagList::Store() {
    if (!m_pStore) {
        m_pStore = std::make_unique<TagStore>();
    }
    return *m_pStore;
}
