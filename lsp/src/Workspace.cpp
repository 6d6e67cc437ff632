/*
 * Holds the documents the client has open, keyed by URI, and a small cache of files read from
 * disk. Lookups by path prefer an open document, so checks and replies see the client's unsaved
 * text. A document is checked lazily, through EnsureChecked, after its text changes. Every open,
 * close or text change empties the file cache. Pointers returned from File, TagsOf or MapOf that
 * point into it last only until the next clear.
 */
#include "lsp/Workspace.h"

#include <cerrno>

#include "compiler/ProfileFiles.h"
#include "lsp/Uri.h"

namespace lsp {

namespace {

// Files read for one state of the documents; more are read again when asked.
constexpr size_t kMaxKeptFiles = 64;

}  // namespace

Document* Workspace::Find(const std::string& uri) {
    const auto it = m_documents.find(uri);
    return it == m_documents.end() ? nullptr : it->second.get();
}

// A URI that is not a file URI has an empty strPath, so an empty path must match nothing.
Document* Workspace::FindByPath(const std::string& path) {
    if (path.empty()) {
        return nullptr;
    }
    for (const auto& [uri, document] : m_documents) {
        if (document->strPath == path) {
            return document.get();
        }
    }
    return nullptr;
}

Document& Workspace::Open(const std::string& uri, std::string text, int64_t version) {
    // Opening a URI again replaces its document.
    auto& slot = m_documents[uri];
    slot = std::make_unique<Document>();
    slot->strUri = uri;
    slot->strPath = PathOfUri(uri);
    slot->nVersion = version;
    SetText(*slot, std::move(text));
    return *slot;
}

void Workspace::Close(const std::string& uri) {
    m_documents.erase(uri);
    m_files.clear();
}

void Workspace::SetText(Document& document, std::string text) {
    document.strClientText = std::move(text);
    document.map.SetClientText(document.strClientText, m_nEncoding);
    // The limit is on the converted text. A too-large document is never checked: TagsOf gives
    // nothing for it, and MapOf reads the file from disk instead.
    document.bTooLarge = document.map.Text().size() > LSP_MAX_TEXT;
    document.bCheckPending = true;
    m_files.clear();
}

void Workspace::EnsureChecked(Document& document) {
    if (!document.bCheckPending || document.bTooLarge) {
        return;
    }
    // Included files the client has open are read as the client holds them.
    const IncludeReader readFile = [this](const std::string& path, std::string& bytes, FileId* id) {
        const Document* open = FindByPath(path);
        if (!open || open->bTooLarge) {
            return cmpl_ReadFile(path, bytes, id);
        }
        const std::optional<FileId> fileId = cmpl_FileIdOf(path);
        if (!fileId) {
            return ENOENT;
        }
        if (id) {
            *id = *fileId;
        }
        // The open document supplies its converted text in place of the disk's bytes.
        bytes = open->map.Text();
        return 0;
    };
    document.check = CheckProfile(document.strPath, document.map.Text(), readFile);
    document.bCheckPending = false;
}

const FileText* Workspace::File(const std::string& path) {
    if (const auto it = m_files.find(path); it != m_files.end()) {
        return it->second.get();
    }
    std::string bytes;
    // A failed read is not cached, so the next call tries the disk again.
    if (path.empty() || cmpl_ReadFile(path, bytes) != 0) {
        return nullptr;
    }
    // A full cache is emptied outright rather than trimmed.
    if (m_files.size() >= kMaxKeptFiles) {
        m_files.clear();
    }
    auto file = std::make_unique<FileText>();
    file->map.SetFileBytes(bytes, m_nEncoding);
    cmpl_StringToTags(file->map.Text(), file->tags);
    return m_files.emplace(path, std::move(file)).first->second.get();
}

const TagList* Workspace::TagsOf(const std::string& path) {
    if (Document* document = FindByPath(path)) {
        EnsureChecked(*document);
        return document->bTooLarge ? nullptr : &document->check.tags;
    }
    const FileText* file = File(path);
    return file ? &file->tags : nullptr;
}

const TextMap* Workspace::MapOf(const std::string& path) {
    if (Document* document = FindByPath(path); document && !document->bTooLarge) {
        return &document->map;
    }
    const FileText* file = File(path);
    return file ? &file->map : nullptr;
}

std::string Workspace::UriOf(const std::string& path) {
    if (Document* document = FindByPath(path)) {
        return document->strUri;
    }
    return UriOfPath(path);
}

}  // namespace lsp
