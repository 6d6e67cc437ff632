/*
 * Keeps three name-keyed tables, of macros, references and groups, each searched linearly from the
 * front so that the earliest record with a name wins. Defining, declaring or adding a name that is
 * already present overwrites that record in place rather than adding a second one. Append copies
 * another table's records after these without that check.
 */
#include "compiler/Tables.h"

MacroRecord* MacroTable::FindMacro(std::string_view name) {
    for (MacroRecord& record : *this) {
        if (record.strName == name) {
            return &record;
        }
    }
    return nullptr;
}

// Reuses the non-const search, which only reads the records, so one loop serves both overloads.
const MacroRecord* MacroTable::FindMacro(std::string_view name) const {
    return const_cast<MacroTable*>(this)->FindMacro(name);
}

// Returns true as soon as one record's group equals group; an empty table gives false.
bool MacroTable::HasGroupMacros(std::string_view group) const {
    for (const MacroRecord& record : *this) {
        if (record.strGroup == group) {
            return true;
        }
    }
    return false;
}

void MacroTable::DefineMacro(std::string_view name, std::string_view body, std::string_view group,
                             std::string_view file, std::string_view description) {
    // A name that is already defined gets the new body, group and file in place, so the table
    // keeps one record per name at its first position. The earlier description stays, because
    // description is stored only for a new record.
    if (MacroRecord* record = FindMacro(name)) {
        record->strName = name;
        record->strBody = body;
        record->strGroup = group;
        record->strFile = file;
        return;
    }
    push_back({std::string(name), std::string(body), std::string(group), std::string(file),
               std::string(description)});
}

// Appends every record of other without merging: a name found in both tables then appears twice,
// and FindMacro returns this table's record.
void MacroTable::Append(const MacroTable& other) {
    insert(end(), other.begin(), other.end());
}

ReferenceRecord* ReferenceTable::FindReference(std::string_view name) {
    for (ReferenceRecord& record : *this) {
        if (record.strName == name) {
            return &record;
        }
    }
    return nullptr;
}

const ReferenceRecord* ReferenceTable::FindReference(std::string_view name) const {
    return const_cast<ReferenceTable*>(this)->FindReference(name);
}

// A repeated declaration updates only the file. The last two fields, which start as an empty
// string and -1 for a new record, keep whatever they hold.
void ReferenceTable::DeclareReference(std::string_view name, std::string_view file) {
    if (ReferenceRecord* record = FindReference(name)) {
        record->strName = name;
        record->strFile = file;
        return;
    }
    push_back({std::string(name), std::string(file), std::string(), -1});
}

// As with macros, duplicates are kept and lookups find the earlier record.
void ReferenceTable::Append(const ReferenceTable& other) {
    insert(end(), other.begin(), other.end());
}

GroupRecord* GroupTable::FindGroup(std::string_view name) {
    for (GroupRecord& record : *this) {
        if (record.strName == name) {
            return &record;
        }
    }
    return nullptr;
}

const GroupRecord* GroupTable::FindGroup(std::string_view name) const {
    return const_cast<GroupTable*>(this)->FindGroup(name);
}

// A repeat keeps the earlier description unless the new one is non-empty, so a later bare mention
// does not erase text given first.
void GroupTable::AddGroup(std::string_view name, std::string_view description) {
    if (GroupRecord* record = FindGroup(name)) {
        if (!description.empty()) {
            record->strDescription = description;
        }
        return;
    }
    push_back({std::string(name), std::string(description)});
}

void GroupTable::Append(const GroupTable& other) {
    insert(end(), other.begin(), other.end());
}
