#include <algorithm>
#include <cstring>

#include "compiler/Tags.h"

namespace {

constexpr size_t kTagChunk = 2048;
constexpr size_t kTextChunk = 32768;

}  // namespace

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
        const size_t size = std::max(n, kTagChunk);
        m_chunks.push_back(std::make_unique<Tag[]>(size));
        m_pTagsNext = m_chunks.back().get();
        m_nTagsLeft = size;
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
    m_chunks.clear();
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
