#pragma once
// Prints a compile's message list for a terminal or for tools.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "compiler/Messages.h"

// utf8 as a JSON string, quotes included.
std::string JsonString(const std::string& utf8);

// Writes messages GCC-style (FILE:LINE:COL: error: TEXT) or as JSON lines. Lines
// and columns come from the text each file's offsets index: the compiled text
// for the profile, the file on disk for an included file.
class MessagePrinter {
public:
    MessagePrinter(std::string profilePath, std::string profileText);

    // One line per message on out; stage markers only when verbose.
    void PrintText(const MessageList& messages, bool verbose, FILE* out);

    // One JSON object per message, stage markers included.
    void PrintJson(const MessageList& messages, FILE* out);

private:
    // A file's text and where its lines start, found once per file when a message
    // first needs them.
    struct Source {
        std::string strText;
        std::vector<size_t> arrLineStarts;
    };

    Source* SourceOf(const std::string& file);

    std::string m_profilePath;
    std::map<std::string, Source> m_sources;  // file path -> the text its offsets index
};
