#pragma once
// Code generation for one file: walks its tags with every macro use replaced by
// its expansion and appends byte codes to the shared code image.

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CodeImage.h"
#include "TagWalk.h"
#include "compiler/Compile.h"
#include "compiler/NameIndex.h"

// The file's tags with every macro use replaced by its expansion, recursively,
// ended by an end tag: made as the walk reads it, and forgotten behind it, so
// that shared expansions are never copied out whole.
class FlatTags {
public:
    explicit FlatTags(const TagList& tags) : m_stack{{tags.data(), 0}} {}

    // Tag i of the flat list; the end tag at and past its end. An expansion's tag
    // has pOrigin = the use in the file it came from. Stays in place until released.
    const Tag& operator[](size_t i) { return Entry(i).tag; }
    // The tag of the file that tag i is or came from; it outlives the walk.
    const Tag* FileTagOf(size_t i) { return Entry(i).pFileTag; }
    // Tags before i are no longer looked at.
    void Release(size_t i);

private:
    struct Flat {
        Tag tag;
        const Tag* pFileTag = nullptr;
    };
    struct Frame {
        const Tag* pRun;
        size_t nNext;
    };
    static constexpr size_t kBlock = 512;

    const Flat& Entry(size_t i);
    bool Pull();
    void Push(const Tag& tag, const Tag* origin, const Tag* fileTag);

    // Tags m_nFirstBlock * kBlock .. m_nCount - 1 of the flat list, in blocks that
    // are reused once released.
    std::deque<std::unique_ptr<Flat[]>> m_blocks;
    std::vector<std::unique_ptr<Flat[]>> m_spareBlocks;
    size_t m_nFirstBlock = 0;
    size_t m_nCount = 0;
    bool m_bEnded = false;
    std::vector<Frame> m_stack;
    const Tag* m_pFileTag = nullptr;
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

    bool Room(size_t n);
    bool Emit(std::initializer_list<uint8_t> bytes);
    bool EmitSlot(uint8_t code, uint8_t width, size_t& slot);
    bool EmitNumber(uint32_t value);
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
