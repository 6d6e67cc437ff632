#pragma once
// Tags: the lexical items of a profile text, and the lexer over them.

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class MessageList;

enum TagKind : int32_t {
    TAG_END = 0,
    TAG_COMMENT = 1,
    TAG_DOC_COMMENT = 2,
    TAG_LINE_COMMENT = 3,
    TAG_DIRECTIVE = 4,
    TAG_SETTING = 5,
    TAG_OPERATOR = 6,
    TAG_NAME = 7,
    TAG_NUMBER = 8,
    TAG_STRING = 9,
    TAG_OPEN = 10,
    TAG_CLOSE = 11,
    TAG_COLON = 12,
    TAG_UNKNOWN = 13,
    // In a copied expansion only: stands for a run of tags that every copy
    // shares (its pExpansion), as if they stood in its place.
    TAG_SPLICE = 14,
};

// A tag's text: a view of bytes held elsewhere, like std::string_view (which it
// converts to), in twelve bytes so that a tag takes 32. Tags are many: a big
// profile's expansions copy hundreds of thousands of them.
#pragma pack(push, 4)
class TagText {
public:
    TagText() = default;
    TagText(std::string_view text) : m_nSize(static_cast<uint32_t>(text.size())), m_pData(text.data()) {}
    operator std::string_view() const { return {m_pData, m_nSize}; }
    std::string_view View() const { return {m_pData, m_nSize}; }

    const char* data() const { return m_pData; }
    size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    char operator[](size_t i) const { return m_pData[i]; }
    char back() const { return m_pData[m_nSize - 1]; }
    const char* begin() const { return m_pData; }
    const char* end() const { return m_pData + m_nSize; }
    std::string_view substr(size_t position, size_t count = std::string_view::npos) const {
        return View().substr(position, count);
    }
    size_t find(std::string_view what, size_t from = 0) const { return View().find(what, from); }
    size_t find(char c, size_t from = 0) const { return View().find(c, from); }
    bool starts_with(std::string_view prefix) const { return View().starts_with(prefix); }
    bool ends_with(std::string_view suffix) const { return View().ends_with(suffix); }

    friend bool operator==(const TagText& a, std::string_view b) { return a.View() == b; }
    friend auto operator<=>(const TagText& a, std::string_view b) { return a.View() <=> b; }

private:
    uint32_t m_nSize = 0;
    const char* m_pData = nullptr;
};
#pragma pack(pop)

// One lexical item. Its text and its expansion are held by the tag list it was
// made for (TagStore), so a tag is small and copying one copies no text.
struct Tag {
    int32_t nKind = TAG_END;
    int32_t nStart = -1;  // first byte, inclusive; -1 in an end tag
    int32_t nEnd = -1;    // last byte, inclusive; -1 in an end tag
    TagText strText;      // bytes nStart..nEnd of the tokenized text (code page 1251)
    // The expansion of a macro use: its first tag, the run ended by an end tag.
    // Uses of one macro whose expansions come out the same share one run, so a
    // tag of an expansion does not name its use: the use is the one the walk
    // came through (ForEachExpanded), each use's own.
    Tag* pExpansion = nullptr;
};
static_assert(sizeof(Tag) == 32);

class TagList;

// Room for tags: a big block on huge pages, one page fault per 2 MiB instead of
// one per 4 KiB, which is much of a big profile's compile otherwise.
Tag* cmpl_AllocateTags(size_t n);
void cmpl_FreeTags(Tag* tags) noexcept;

template <typename T>
struct TagAllocator {
    static_assert(sizeof(T) == sizeof(Tag));
    using value_type = T;
    TagAllocator() = default;
    template <typename U>
    TagAllocator(const TagAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return reinterpret_cast<T*>(cmpl_AllocateTags(n)); }
    void deallocate(T* tags, size_t) noexcept { cmpl_FreeTags(reinterpret_cast<Tag*>(tags)); }
    friend bool operator==(const TagAllocator&, const TagAllocator&) { return true; }
};

// What the tags of one list view: a copy of the tokenized text, and the texts and
// tags of the expansions that macro expansion attached. Addresses stay put until
// the list is re-tokenized or destroyed.
class TagStore {
public:
    // Keeps a copy of text, reusing the storage of the previous one.
    std::string_view SetText(std::string_view text);
    // Keeps a copy of text for as long as the list's expansions.
    std::string_view KeepText(std::string_view text);
    // n tags that stay at their address.
    Tag* NewTags(size_t n);
    // Keeps a whole list (its tags and what they view) as an expansion; its first tag.
    Tag* Adopt(TagList&& tags);
    // An expansion in which a later pass has nothing left to expand.
    void MarkComplete(const Tag* expansion) { m_complete.insert(expansion); }
    bool IsComplete(const Tag* expansion) const { return m_complete.contains(expansion); }
    // Drops every expansion; the text stays.
    void ClearExpansions();

    TagStore() = default;
    TagStore(const TagStore&) = delete;
    TagStore& operator=(const TagStore&) = delete;
    ~TagStore();

private:
    // Room for tags, kept when the expansions are dropped so that the next ones reuse it.
    struct Block {
        Tag* pTags;
        size_t nSize;
    };

    std::string m_text;
    std::vector<std::unique_ptr<char[]>> m_texts;
    std::vector<Block> m_blocks;
    size_t m_nBlock = 0;  // the block m_pTagsNext points into
    std::unordered_set<const Tag*> m_complete;
    std::vector<TagList> m_adopted;
    size_t m_nTextsLeft = 0;
    char* m_pTextsNext = nullptr;
    size_t m_nTagsLeft = 0;
    Tag* m_pTagsNext = nullptr;
};

// Ordered array of tags; always holds an end tag after the last real one.
// Entries stored after the first end tag are spare storage and carry no meaning.
// The list owns what its tags view, so it moves but is not copied.
class TagList : public std::vector<Tag, TagAllocator<Tag>> {
public:
    using std::vector<Tag, TagAllocator<Tag>>::vector;
    TagList() = default;
    TagList(TagList&&) noexcept = default;
    TagList& operator=(TagList&&) noexcept = default;
    TagList(const TagList&) = delete;
    TagList& operator=(const TagList&) = delete;

    TagStore& Store();

private:
    std::unique_ptr<TagStore> m_pStore;
};

// Walks the list's tags in order with every macro use replaced by its expansion,
// recursively, as the code generator reads them. Calls fn(tag, origin, fileTag) for
// each tag without an expansion: origin is the use whose expansion holds it
// (nullptr for the list's own tags) and fileTag the list's tag it came from (the
// tag itself for the list's own). Stops when fn returns false.
template <typename Fn>
void ForEachExpanded(const TagList& tags, Fn&& fn) {
    struct Frame {
        const Tag* pNext;
        const Tag* pUse;
    };
    std::vector<Frame> stack{{tags.data(), nullptr}};
    while (!stack.empty()) {
        const Tag& tag = *stack.back().pNext;
        if (tag.nKind == TAG_END) {
            stack.pop_back();
            continue;
        }
        ++stack.back().pNext;
        if (tag.pExpansion) {
            stack.push_back({tag.pExpansion, tag.nKind == TAG_SPLICE ? stack.back().pUse : &tag});
            continue;
        }
        const Tag& fileTag = stack.size() > 1 ? *stack[1].pUse : tag;
        if (!fn(tag, static_cast<const Tag*>(stack.back().pUse), fileTag)) {
            return;
        }
    }
}

// Tokenizes text (up to its first NUL, if any) into tags, reusing the list's storage.
void cmpl_StringToTags(std::string_view text, TagList& tags);

// Structural checks of a file's tag list; appends errors with strFile = filePath.
bool cmpl_CheckTags(const TagList& tags, const std::string& filePath, MessageList& messages);
