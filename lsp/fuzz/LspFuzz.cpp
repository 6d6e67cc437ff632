// Feeds arbitrary bytes to the message reader, in pieces, and every message it
// cuts out to the server; and takes the same bytes as a client's text, whose
// positions must convert to offsets and back exactly.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "lsp/Framing.h"
#include "lsp/Server.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void CheckPositions(std::string_view text, lsp::PositionEncoding encoding) {
    lsp::TextMap map;
    map.SetClientText(text, encoding);
    const auto size = static_cast<int32_t>(map.Text().size());
    Require(map.LineCount() >= 1, "one line at least");
    lsp::Position previous{-1, 0};
    for (int32_t offset = 0; offset <= size; ++offset) {
        const lsp::Position position = map.ToPosition(offset);
        Require(position.nLine >= 0 && position.nLine < map.LineCount(), "line in range");
        Require(position.nCharacter <= map.LineLength(position.nLine), "character in line");
        Require(previous.nLine < 0 || previous <= position, "positions in order");
        previous = position;
        const int32_t back = map.ToOffset(position);
        Require(back == offset, "offset round trip");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    CheckPositions(bytes, lsp::ENCODING_UTF16);
    CheckPositions(bytes, lsp::ENCODING_UTF8);

    // The stream, cut into pieces whose sizes the first byte chooses.
    lsp::Server server;
    server.Handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})",
                  lsp::Clock::time_point());
    lsp::MessageReader reader;
    const size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    std::string body;
    std::string problem;
    for (size_t at = 0; at < size; at += piece) {
        reader.Feed(bytes.substr(at, piece));
        for (;;) {
            const lsp::MessageReader::Result result = reader.Next(body, problem);
            if (result == lsp::MessageReader::READ_NONE) {
                break;
            }
            if (result == lsp::MessageReader::READ_MESSAGE) {
                server.Handle(body, lsp::Clock::time_point());
            } else {
                server.HandleBroken(problem);
            }
            Require(reader.Buffered() <= size, "reader holds no more than it was given");
        }
    }
    server.Tick(lsp::Clock::time_point() + std::chrono::hours(1));
    for (const std::string& out : server.TakeOutput()) {
        lsp::JsonValue value;
        Require(lsp::ParseJson(out, value) && value.IsObject(), "answers are JSON objects");
    }
    // A body as JSON: whatever is read writes back to text that reads the same.
    lsp::JsonValue value;
    if (lsp::ParseJson(bytes, value)) {
        lsp::JsonWriter writer;
        writer.Value(value);
        lsp::JsonValue again;
        Require(lsp::ParseJson(writer.Text(), again), "written JSON reads");
        lsp::JsonWriter second;
        second.Value(again);
        Require(second.Text() == writer.Text(), "JSON round trip");
    }
    return 0;
}
