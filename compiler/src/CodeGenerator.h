#pragma once
// Code generation for one file: walks its tags with every macro use replaced by
// its expansion and appends byte codes to the shared code image.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "CodeImage.h"
#include "TagWalk.h"
#include "compiler/Compile.h"
#include "compiler/NameIndex.h"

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
        const Tag* pDirective = nullptr;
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
    std::vector<const Tag*> m_flat;  // the file's tags with every use replaced by its expansion
    const Tag* m_pCurrent = &kEndTag;
    std::vector<Condition> m_conditions;
    std::vector<Use> m_uses;
    std::vector<const Tag*> m_labels;  // per reference: where its label was last placed
};
