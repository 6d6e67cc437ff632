/*
 * Drives CFrameParser one byte at a time over frames made by BuildFrame. For each input it checks
 * which messages come out, what the last PushByte returned and how many bytes Count says are still
 * held. The helpers build device-to-programmer frames, join byte runs and flip a checksum bit.
 * Feed copies each completed message out of the single ReceivedMessage it reuses. The first test
 * fixes the scan rule case by case; the second shows the held bytes never grow past BUFFER_SIZE
 * and that Clear leaves the parser usable.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programmer/Frame.h"
#include "programmer/FrameParser.h"

using namespace kestova;

namespace {

using Bytes = std::vector<uint8_t>;

// BuildFrame takes the payload, then the destination, then the source, so by default this is a
// frame sent from a device to the programmer.
Bytes Frame(uint8_t source, Bytes payload, uint8_t destination = PROGRAMMER_ADDRESS)
{
    return BuildFrame(payload, destination, source);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A message the parser found.
struct Found {
    uint8_t nSource;
    Bytes payload;
    bool operator==(const Found&) const = default;
};

// What feeding a byte sequence gave.
struct ParseRun {
    std::vector<Found> found;
    ParseResult nLast = PARSE_NOTHING;
    size_t nLeft = 0;
};

ParseRun Feed(CFrameParser& parser, const Bytes& bytes)
{
    ParseRun run;
    ReceivedMessage message;
    for (uint8_t b : bytes) {
        // The same message object is passed for every byte, so a completed message must be copied
        // out here before the next push can overwrite it.
        run.nLast = parser.PushByte(b, message);
        if (run.nLast == PARSE_COMPLETE) {
            // The payload array must have room for one byte past nLength; for a 255-byte payload
            // that is index 255.
            EXPECT_EQ(message.arrPayload[message.nLength], 0) << "a zero byte follows the payload";
            run.found.push_back({message.nSource, Bytes(message.arrPayload.begin(),
                                                        message.arrPayload.begin() + message.nLength)});
        }
    }
    // Count is read only after the last byte, so nLeft is what stays buffered when the input ends.
    run.nLeft = parser.Count();
    return run;
}

Bytes Corrupted(Bytes frame)
{
    // Flips the lowest bit of the last byte, the checksum's high byte, so the frame keeps its
    // length but fails its check.
    frame.back() ^= 0x01;
    return frame;
}

TEST(FrameParser, FindsMessagesAsTheScanRuleSays)
{
    const Bytes identity = Frame(5, {MSG_IDENTITY, 'L', 'a', 'm', 'p'});
    const Bytes text = Frame(7, {MSG_TEXT, 'o', 'k', 0});
    // A bad frame whose payload carries a whole good one.
    Bytes carrier = Frame(9, Join({{MSG_TEXT}, identity}));
    // The rest of the payload is 0x02, a byte that can begin a preamble, yet the whole frame must
    // still be read as one message.
    Bytes longest(MAX_PAYLOAD, 0x02);
    longest[0] = MSG_TEXT;

    struct Case {
        const char* name;
        Bytes input;
        std::vector<Found> expected;
        ParseResult nLast;
        size_t nLeft;
    };
    // These expectations fix how rescanning works. After a checksum failure the bytes inside the
    // bad frame are scanned again, so a good frame carried in its payload is found. A 0x02 or a
    // broken-off preamble directly in front of a frame loses that frame and leaves nothing held.
    const std::vector<Case> cases = {
        {"a whole message", identity, {{5, {MSG_IDENTITY, 'L', 'a', 'm', 'p'}}}, PARSE_COMPLETE, 0},
        {"junk in front is skipped", Join({{0x11, 0x13, 0x5A, 0x72}, identity}),
         {{5, {MSG_IDENTITY, 'L', 'a', 'm', 'p'}}}, PARSE_COMPLETE, 0},
        {"two messages back to back", Join({identity, text}),
         {{5, {MSG_IDENTITY, 'L', 'a', 'm', 'p'}}, {7, {MSG_TEXT, 'o', 'k', 0}}}, PARSE_COMPLETE, 0},
        {"a wrong checksum drops the message", Corrupted(identity), {}, PARSE_NOTHING, 0},
        {"a good message inside a bad one is still found", Corrupted(carrier),
         {{5, {MSG_IDENTITY, 'L', 'a', 'm', 'p'}}}, PARSE_COMPLETE, 0},
        {"a stray 0x02 in front hides the message", Join({{0x02}, identity}), {}, PARSE_NOTHING, 0},
        {"a broken-off preamble in front hides the message", Join({{0x02, 0x5A}, identity}), {},
         PARSE_NOTHING, 0},
        {"a message still under way is kept", Bytes(identity.begin(), identity.end() - 3), {},
         PARSE_PENDING, identity.size() - 3},
        {"a lone 0x02 is kept as a possible start", {0x02}, {}, PARSE_PENDING, 1},
        {"an empty payload", Frame(4, {}), {{4, {}}}, PARSE_COMPLETE, 0},
        {"the longest payload", Frame(6, longest), {{6, longest}}, PARSE_COMPLETE, 0},
        {"the programmer's own echo is found too; the caller drops it",
         BuildFrame(Bytes{MSG_IDENTIFY}, 0), {{PROGRAMMER_ADDRESS, {MSG_IDENTIFY}}}, PARSE_COMPLETE, 0},
    };
    for (const Case& c : cases) {
        // A fresh parser for each case, so no bytes held from one case reach the next.
        CFrameParser parser;
        ParseRun run = Feed(parser, c.input);
        EXPECT_EQ(run.found, c.expected) << c.name;
        EXPECT_EQ(run.nLast, c.nLast) << c.name;
        EXPECT_EQ(run.nLeft, c.nLeft) << c.name;
    }
}

TEST(FrameParser, KeepsTheNewestBytesWhenFalseStartsFillTheBuffer)
{
    // False starts every seven bytes, each claiming a long payload, keep the scan
    // under way far beyond the buffer.
    Bytes chain;
    // Each 7-byte group is the preamble, addresses 0xFF and 0x01 and a length of 255, so every
    // group claims a frame far longer than the seven bytes before the next group begins.
    while (chain.size() < 3 * CFrameParser::BUFFER_SIZE)
        chain.insert(chain.end(), {0x02, 0x5A, 0x72, 0x02, 0xFF, 0x01, 0xFF});
    CFrameParser parser;
    ParseRun run = Feed(parser, chain);
    EXPECT_TRUE(run.found.empty());
    EXPECT_EQ(run.nLast, PARSE_PENDING);
    // Count equals BUFFER_SIZE, not the roughly 3 × BUFFER_SIZE bytes fed.
    EXPECT_EQ(run.nLeft, CFrameParser::BUFFER_SIZE);

    // Clear drops the held bytes so the next frame is read from a clean start.
    parser.Clear();
    const Bytes identity = Frame(5, {MSG_IDENTITY, 'A'});
    EXPECT_EQ(Feed(parser, identity).found.size(), 1u) << "the parser works on after a clear";
}

}  // namespace
