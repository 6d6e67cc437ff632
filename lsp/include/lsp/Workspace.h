#pragma once
// The documents the client has open and the files they include, as the server sees them.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "lsp/ProfileCheck.h"
#include "lsp/TextMap.h"

namespace lsp {

using Clock = std::chrono::steady_clock;

// The largest text the editor holds, in characters of code page 1251.
inline constexpr size_t LSP_MAX_TEXT = 262144;

// One document open in the client.
struct Document {
    std::string strUri;   // as the client sent it
    std::string strPath;  // the file it names; empty for one that is no file
    int64_t nVersion = 0;
    std::string strClientText;  // UTF-8, as the client holds it
    TextMap map;
    bool bTooLarge = false;     // longer than LSP_MAX_TEXT: not checked
    bool bCheckPending = true;  // the text changed since the last check
    Clock::time_point due;      // when a pending check runs by itself
    CompileResult check;
};

// A file's text and its tags, for files that are not open.
struct FileText {
    TextMap map;
    TagList tags;
};

class Workspace {
public:
    explicit Workspace(PositionEncoding encoding = ENCODING_UTF16) : m_nEncoding(encoding) {}

    PositionEncoding Encoding() const { return m_nEncoding; }
    void SetEncoding(PositionEncoding encoding) { m_nEncoding = encoding; }

    Document* Find(const std::string& uri);
    Document* FindByPath(const std::string& path);
    Document& Open(const std::string& uri, std::string text, int64_t version);
    void Close(const std::string& uri);
    // Takes a new client text: rebuilds the map, marks the document for a check.
    void SetText(Document& document, std::string text);
    const std::map<std::string, std::unique_ptr<Document>>& Documents() const { return m_documents; }

    // Checks the document now if its text changed since the last check.
    void EnsureChecked(Document& document);

    // The text of a file by path: an open document's, else the file on disk (kept
    // until ForgetFiles). Null when it cannot be read.
    const FileText* File(const std::string& path);
    void ForgetFiles() { m_files.clear(); }
    // The tags of an open document's current text, or of a file.
    const TagList* TagsOf(const std::string& path);
    const TextMap* MapOf(const std::string& path);

    // The URI of a file: the one the client opened it by, else its file: URI.
    std::string UriOf(const std::string& path);

private:
    PositionEncoding m_nEncoding;
    std::map<std::string, std::unique_ptr<Document>> m_documents;
    std::unordered_map<std::string, std::unique_ptr<FileText>> m_files;
};

}  // namespace lsp
