#pragma once
// A profile's macro values read and changed without a form on screen: values as the
// settings form fills its elements, files rebuilt as the form rebuilds the text.

#include <string>
#include <string_view>
#include <vector>

#include "compiler/Compile.h"

// One macro as the settings form sees it.
struct ProfileValue {
    std::string strName;         // code page 1251
    std::string strValue;        // as the form fills its element: a quoted value without its quotes
    bool bQuoted = false;        // the text between the braces is "..."
    std::string strGroup;        // ##G group, empty outside any
    std::string strDescription;  // the /*! */ comment before it
    std::string strFile;         // full path of the file that defines it
};

// The macros of a compiled profile in the compile's order (each file's included macros
// before its own), their values found by the form's walk over the file that defines
// them: the profile's text as compiled, an included file as read again from disk.
// False, with error naming the file, when an included file cannot be read.
bool ReadProfileValues(const CompileResult& result, std::string_view profileText,
                       const std::string& profilePath, std::vector<ProfileValue>& values,
                       std::string& error);

// A value to set; name and value in UTF-8.
struct ValueChange {
    std::string strName;
    std::string strValue;
};

// The characters of a value (UTF-8) that may not stand between a macro's braces: the
// forbidden ones, those code page 1251 lacks, and the control characters but tab and
// line feed (the form would drop them). Each once, in the order met.
std::vector<char32_t> RefusedValueChars(std::string_view utf8);

// A file's bytes before and after a change of values.
struct FileEdit {
    std::string strPath;
    std::string strOld;
    std::string strNew;
};

// The files to rewrite for changes to a compiled profile's macros, rebuilt by the
// form's own rebuild from the bytes on disk (profileBytes for the profile): only the
// text between the braces of a macro whose value differs changes, quotes kept; a value
// equal to the current one leaves its file alone. A name must be a macro the profile
// defines itself; one defined only in an included file is changed there when
// allowIncluded. False, with one line (UTF-8) per refused change in problems and no
// edits, when a name is not such a macro, a value holds RefusedValueChars, or an
// included file cannot be read.
bool PlanValueChanges(const CompileResult& result, const std::string& profilePath,
                      std::string_view profileBytes, const std::vector<ValueChange>& changes,
                      bool allowIncluded, std::vector<FileEdit>& edits, std::vector<std::string>& problems);

// Values from a JSON object: {"NAME": "VALUE", ...}; a number stands for its own text.
// False with a message (and the offset of the fault) for anything else.
bool ParseValuesJson(std::string_view json, std::vector<ValueChange>& changes, std::string& error);
