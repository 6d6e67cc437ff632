// The document's outline, as the code editor's tree shows it: "Ссылки" with the
// references in table order, "Макросы" with the groups in byte order (the macros
// outside any group first), each with its macros sorted.

#include <algorithm>
#include <map>
#include <set>

#include "FeatureSupport.h"
#include "compiler/Cp1251.h"

namespace lsp {

namespace {

// These are LSP SymbolKind numbers: Namespace 3, Package 4, Function 12, Constant 14.
enum SymbolKind {
    SYMBOL_PACKAGE = 4,
    SYMBOL_NAMESPACE = 3,
    SYMBOL_FUNCTION = 12,
    SYMBOL_CONSTANT = 14,
};

// range covers the whole entry and selection only its name; both keep their defaults when the
// source cannot be located.
struct Symbol {
    std::string strName;  // UTF-8
    int nKind = SYMBOL_CONSTANT;
    Range range;
    Range selection;
    std::vector<Symbol> children;
};

// Written recursively; the children key is left out when a symbol has none.
void WriteSymbol(JsonWriter& out, const Symbol& symbol) {
    out.BeginObject().Key("name").String(symbol.strName).Key("kind").Integer(symbol.nKind);
    out.Key("range");
    WriteRange(out, symbol.range);
    out.Key("selectionRange");
    WriteRange(out, symbol.selection);
    if (!symbol.children.empty()) {
        out.Key("children").BeginArray();
        for (const Symbol& child : symbol.children) {
            WriteSymbol(out, child);
        }
        out.EndArray();
    }
    out.EndObject();
}

// A container spans its children.
Symbol Container(std::string name, int kind, std::vector<Symbol> children) {
    Symbol symbol{std::move(name), kind, {}, {}, std::move(children)};
    if (!symbol.children.empty()) {
        symbol.range = symbol.children.front().range;
        for (const Symbol& child : symbol.children) {
            symbol.range.start = std::min(symbol.range.start, child.range.start);
            symbol.range.end = std::max(symbol.range.end, child.range.end);
        }
        symbol.selection = {symbol.range.start, symbol.range.start};
    }
    return symbol;
}

// For every file the document includes, directly or through others, the range of
// the document's own #F that brings it in.
std::map<std::string, Range> IncludeSites(Workspace& workspace, Document& document) {
    std::map<std::string, Range> sites;
    const TagList& tags = document.check.tags;
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind != TAG_DIRECTIVE || tags[i].strText != "#F" || tags[i + 1].nKind != TAG_STRING) {
            continue;
        }
        // The site spans from the #F to the end of its file-name string.
        const Range site = document.map.ToRange(tags[i].nStart, tags[i + 1].nEnd);
        // Files reached through other files share the site of the document's #F that began the
        // chain; the first #F to reach a file keeps it.
        std::vector<std::string> pending{IncludedPath(document.strPath, tags[i + 1])};
        // Bounded: a file reached twice is not followed again.
        while (!pending.empty() && sites.size() < 1024) {
            const std::string path = std::move(pending.back());
            pending.pop_back();
            if (path.empty() || sites.contains(path)) {
                continue;
            }
            sites[path] = site;
            // A file whose tags the workspace lacks still gets a site, but its own includes are
            // not followed.
            const TagList* fileTags = workspace.TagsOf(path);
            if (!fileTags) {
                continue;
            }
            for (size_t k = 0; (*fileTags)[k].nKind != TAG_END; ++k) {
                if ((*fileTags)[k].nKind == TAG_DIRECTIVE && (*fileTags)[k].strText == "#F") {
                    pending.push_back(IncludedPath(path, (*fileTags)[k + 1]));
                }
            }
        }
    }
    return sites;
}

}  // namespace

// A first pass records each name's last definition or declaration among the document's tags, later
// ones replacing earlier ones. The compile's macros and references are then placed by those tags,
// and the outline is written as two sections.
bool WriteDocumentSymbols(Workspace& workspace, Document& document, JsonWriter& out) {
    const TagList& tags = document.check.tags;
    // The last definition of each name in the document, as the compile keeps it.
    std::map<std::string_view, std::pair<size_t, size_t>> definitions;  // name tag, closing tag
    std::map<std::string_view, std::pair<size_t, size_t>> declarations;  // name tag, colon
    for (size_t i = 0; tags[i].nKind != TAG_END; ++i) {
        if (tags[i].nKind != TAG_NAME) {
            continue;
        }
        const size_t next = NextSignificant(tags, i);
        // A definition runs from the name to the next TAG_CLOSE. With a name at 5, TAG_OPEN at 6
        // and TAG_CLOSE at 9 it is {5,9}; unclosed before TAG_END, it is {5,6}.
        if (tags[next].nKind == TAG_OPEN) {
            size_t close = next;
            while (tags[close].nKind != TAG_END && tags[close].nKind != TAG_CLOSE) {
                ++close;
            }
            definitions[tags[i].strText] = {i, tags[close].nKind == TAG_END ? next : close};
        } else if (tags[next].nKind == TAG_COLON) {
            declarations[tags[i].strText] = {i, next};
        }
    }
    std::map<std::string, Range> sites;
    bool sitesFound = false;
    // Macros from this file take their range from definitions; macros from other files point at
    // the document's #F that brings their file in. A macro found in neither keeps default ranges.
    const auto place = [&](const MacroRecord& macro, Symbol& symbol) {
        if (macro.strFile == document.strPath) {
            if (const auto it = definitions.find(macro.strName); it != definitions.end()) {
                const Tag& name = tags[it->second.first];
                symbol.range = document.map.ToRange(name.nStart, tags[it->second.second].nEnd);
                symbol.selection = document.map.ToRange(name.nStart, name.nEnd);
            }
            return;
        }
        // The include walk runs at most once, and only when some macro comes from another file.
        if (!sitesFound) {
            sites = IncludeSites(workspace, document);
            sitesFound = true;
        }
        if (const auto it = sites.find(macro.strFile); it != sites.end()) {
            symbol.range = symbol.selection = it->second;
        }
    };

    // Groups in byte order, the empty one first; macros sorted and once per group.
    std::map<std::string, std::map<std::string, Symbol>> groups;
    for (const MacroRecord& macro : document.check.macros) {
        auto& group = groups[macro.strGroup];
        // A name repeated within one group keeps its first record; the same name in two groups
        // appears in both.
        if (group.contains(macro.strName)) {
            continue;
        }
        Symbol symbol{Cp1251ToUtf8(macro.strName), SYMBOL_CONSTANT, {}, {}, {}};
        place(macro, symbol);
        group.emplace(macro.strName, std::move(symbol));
    }
    std::vector<Symbol> groupSymbols;
    for (auto& [name, macros] : groups) {
        std::vector<Symbol> children;
        for (auto& [macroName, symbol] : macros) {
            children.push_back(std::move(symbol));
        }
        // The map sorts group names by bytes, so the empty name, shown as "(без группы)", comes
        // first.
        groupSymbols.push_back(Container(name.empty() ? "(без группы)" : Cp1251ToUtf8(name), SYMBOL_NAMESPACE,
                                         std::move(children)));
    }
    std::vector<Symbol> referenceSymbols;
    // References keep table order and are neither sorted nor merged.
    for (const ReferenceRecord& reference : document.check.references) {
        Symbol symbol{Cp1251ToUtf8(reference.strName), SYMBOL_FUNCTION, {}, {}, {}};
        if (const auto it = declarations.find(reference.strName); it != declarations.end()) {
            const Tag& name = tags[it->second.first];
            symbol.range = document.map.ToRange(name.nStart, tags[it->second.second].nEnd);
            symbol.selection = document.map.ToRange(name.nStart, name.nEnd);
        }
        referenceSymbols.push_back(std::move(symbol));
    }

    out.BeginArray();
    // "Ссылки" comes before "Макросы", and an empty section is left out, so a document with
    // neither gives an empty array.
    if (!referenceSymbols.empty()) {
        WriteSymbol(out, Container("Ссылки", SYMBOL_PACKAGE, std::move(referenceSymbols)));
    }
    if (!groupSymbols.empty()) {
        WriteSymbol(out, Container("Макросы", SYMBOL_PACKAGE, std::move(groupSymbols)));
    }
    out.EndArray();
    return true;
}

}  // namespace lsp
