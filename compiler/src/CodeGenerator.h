#pragma once
// Code generation for one file: walks its tags with every macro use replaced by
// its expansion and appends byte codes to the shared code image.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "CodeImage.h"
#include "TagWalk.h"
#include "compiler/Compile.h"
#include "compiler/NameIndex.h"

// The file's tags with every macro use replaced by its expansion, recursively,
// ended by an end tag: found as the walk reads them, and forgotten behind it, so
// that the expansions are never copied out whole.
class FlatTags {
public:
    explicit FlatTags(const TagList& tags) : m_ring(kFirstRoom), m_stack{{tags.data(), 0}} {}

    // Tag i of the flat list; the end tag at and past its end. The tags are the
    // list's and its expansions' own, so they outlive the walk.
    const Tag& operator[](size_t i) {
        if (i < m_nCount) {
            return *m_ring[i & (m_ring.size() - 1)];
        }
        return Beyond(i);
    }
    // The tag of the file that tag i is or came from.
    const Tag* FileTagOf(size_t i) { return &OutermostOrigin((*this)[i]); }
    // Tags before i are no longer looked at.
    void Release(size_t i) { m_nFirst = std::min(i, m_nCount); }

private:
    struct Frame {
        const Tag* pRun;
        size_t nNext;
    };
    static constexpr size_t kFirstRoom = 256;
    static constexpr size_t kPullAtOnce = 64;

    const Tag& Beyond(size_t i);
    bool Pull();

    // Tags m_nFirst .. m_nCount - 1 of the flat list, at their index modulo the
    // ring's size (a power of two), which doubles when a look ahead fills it.
    std::vector<const Tag*> m_ring;
    size_t m_nFirst = 0;
    size_t m_nCount = 0;
    std::vector<Frame> m_stack;
};

// Compiles one file's tags into the shared code image, with the file's references.
class CodeGenerator {
public:
    CodeGenerator(const std::string& filePath, ReferenceTable& references, MessageList& messages,
                  CompileSettings& settings, CodeBuffer& code)
        : m_filePath(filePath),
          m_references(references),
          m_referenceIndex(references),
          m_messages(messages),
          m_settings(settings),
          m_image(code),
          m_labels(references.size(), nullptr) {}

    // Compiles the file's tags; false on the first error.
    bool Run(const TagList& tags);

private:
    // A conditional still open: its operand slots and the widths they were reserved with.
    struct Condition {
        size_t nIfSlot = 0;
        uint8_t nIfWidth = 0;
        ptrdiff_t nElseSlot = -1;
        uint8_t nElseWidth = 0;
        const Tag* pDirective = nullptr;  // the file's tag it stands at
    };

    // An operand slot that takes a reference's label offset once the file is done.
    struct Use {
        size_t nReference = 0;
        size_t nSlot = 0;
        uint8_t nWidth = 0;
    };

    // Compiles the tag at i and moves i past what it consumed; false on an error.
    bool Step(size_t& i);
    bool Name(size_t& i);
    bool Directive(size_t& i);
    bool Event(size_t& i);
    int64_t EventMaximum() const;
    bool Pair(size_t& i);
    bool Setting(size_t& i);
    bool Title(size_t& i);
    void ReserveEventTable(int32_t count);
    bool PatchReferences();
    size_t NextSignificant(size_t i) const;

    // True when n more bytes fit the code image; reports the bound otherwise.
    bool Room(size_t n) { return m_image.Fits(n) || CodeTooLarge(); }
    bool CodeTooLarge();
    bool Emit(std::initializer_list<uint8_t> bytes) {
        if (!Room(bytes.size())) {
            return false;
        }
        m_image.Append(bytes);
        return true;
    }
    bool EmitSlot(uint8_t code, uint8_t width, size_t& slot);
    bool EmitNumber(uint32_t value) {
        if (value <= 0xFF) {
            return Emit({0x81, static_cast<uint8_t>(value)});
        }
        if (value <= 0xFFFF) {
            return Emit({0x82, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
        }
        return Emit({0x84, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                     static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
    }
    bool ConditionError(const Tag& directive);
    bool Error(std::string text, const Tag& tag);

    const std::string& m_filePath;
    ReferenceTable& m_references;
    const NameIndex<ReferenceTable> m_referenceIndex;
    MessageList& m_messages;
    CompileSettings& m_settings;
    CodeImage m_image;
    FlatTags* m_pFlat = nullptr;
    const Tag* m_pCurrent = &kEndTag;
    std::vector<Condition> m_conditions;
    std::vector<Use> m_uses;
    std::vector<const Tag*> m_labels;  // per reference: the file's tag where its label was last placed
};
