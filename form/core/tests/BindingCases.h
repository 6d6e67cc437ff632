#pragma once
// The binding cases that the in-memory page and the web engine must both pass: a difference
// between them shows as a failing row.

#include <string>
#include <utility>
#include <vector>

#include "MemoryPage.h"

namespace formtest {

inline MemoryElement Text(const std::string& id) { return {"INPUT", "text", id}; }
inline MemoryElement Checkbox(const std::string& id) { return {"input", "checkbox", id}; }
inline MemoryElement Radio(const std::string& id, const std::string& name) { return {"input", "Radio", id, name}; }
inline MemoryElement TextArea(const std::string& id) { return {"textarea", "", id}; }
inline MemoryElement Select(const std::string& id, std::vector<std::string> options) {
    MemoryElement element{"Select", "", id};
    element.arrOptions = std::move(options);
    return element;
}

// A profile shown in a page, what the user does there, and the text applied with correction.
struct BindingCase {
    const char* name;
    std::string profile;  // UTF-8
    std::vector<MemoryElement> page;
    std::vector<std::pair<std::string, std::string>> shown;  // element -> value after the fill
    std::vector<std::pair<std::string, std::string>> edits;  // element -> value typed, "1"/"0" to tick
    std::string expected;                                     // UTF-8, applied with correct = true
    bool bForbidden = false;  // the first pass (correct = false) refuses
};

const std::vector<BindingCase>& BindingCases();

}  // namespace formtest
