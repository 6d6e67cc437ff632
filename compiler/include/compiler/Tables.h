#pragma once
// What a compile learns about a profile: macros, references and groups.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One macro: its name, the raw text of its body and where it was defined.
struct MacroRecord {
    std::string strName;
    std::string strBody;  // raw bytes between { and }, exclusive
    std::string strGroup;
    std::string strFile;
    std::string strDescription;
};

// Macros in definition order; joined tables may hold a name more than once and
// every lookup returns the first record. Lookups walk the table; the compile
// itself searches big tables through a NameIndex.
class MacroTable : public std::vector<MacroRecord> {
public:
    MacroRecord* FindMacro(std::string_view name);
    const MacroRecord* FindMacro(std::string_view name) const;
    bool HasGroupMacros(std::string_view group) const;
    void DefineMacro(std::string_view name, std::string_view body, std::string_view group,
                     std::string_view file, std::string_view description);
    void Append(const MacroTable& other);
    void RemoveAll() { clear(); }
};

// One reference (label) of a file and the operand slots that use it.
struct ReferenceRecord {
    std::string strName;
    std::string strFile;
    std::string strUses;  // operand offsets as unsigned decimals separated by one blank
    int32_t nCodePos = -1;  // code offset of the label; -1 until code generation places it
};

// One record per name.
class ReferenceTable : public std::vector<ReferenceRecord> {
public:
    ReferenceRecord* FindReference(std::string_view name);
    const ReferenceRecord* FindReference(std::string_view name) const;
    void DeclareReference(std::string_view name, std::string_view file);
    void Append(const ReferenceTable& other);
    void RemoveAll() { clear(); }
};

// One group of macros (##G) and its description.
struct GroupRecord {
    std::string strName;
    std::string strDescription;
};

// One record per group name, in the order groups were first met.
class GroupTable : public std::vector<GroupRecord> {
public:
    GroupRecord* FindGroup(std::string_view name);
    const GroupRecord* FindGroup(std::string_view name) const;
    void AddGroup(std::string_view name, std::string_view description);
    void Append(const GroupTable& other);
    void RemoveAll() { clear(); }
};
