/*
 * Checks FrameChecksum against hand-worked values and its closed form, and checks the bytes
 * BuildFrame and BuildBlockFrame write. A frame is the preamble 02 5A 72 02, the destination, the
 * source (0xFF by default), a length byte, the payload and the checksum. The checksum covers the
 * addresses, length and payload and is written low byte first. A block frame is a two-byte
 * little-endian count, the data and the data's checksum.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programmer/Frame.h"

using namespace kestova;

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// 255 x (count + sum) mod 65536, the checksum's closed form.
uint16_t ClosedForm(const std::vector<uint8_t>& bytes)
{
    // Starting at the count adds one per byte; a 64-bit sum cannot overflow for these inputs, and
    // the cast to 16 bits does the mod 65536.
    uint64_t sum = bytes.size();
    for (uint8_t b : bytes)
        sum += b;
    return static_cast<uint16_t>(255 * sum);
}

TEST(FrameChecksum, MatchesKnownValuesAndItsClosedForm)
{
    std::vector<uint8_t> long_run(1000, 0xFF);
    std::vector<uint8_t> counting;
    // Since 7 is odd, i × 7 mod 256 runs through all 256 byte values in any 256 steps, and 700
    // steps cover them all more than twice.
    for (int i = 0; i < 700; ++i)
        counting.push_back(static_cast<uint8_t>(i * 7));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint16_t expected;
    };
    // Worked example: abc is 3 bytes summing to 294, so 255 × 297 = 75735, and 75735 − 65536 =
    // 10199 = 0x27D7; one byte FF gives 255 × 256 = 0xFF00.
    const std::vector<Case> cases = {
        {"nothing", {}, 0x0000},
        {"the three letters abc", Bytes("abc"), 0x27D7},
        {"a zero byte", {0x00}, 0x00FF},
        {"a byte FF", {0xFF}, 0xFF00},
        {"the addresses, length and type of Find", {0x00, 0xFF, 0x01, 0x00}, 0x02FC},
        {"a long run that wraps many times", long_run, ClosedForm(long_run)},
        {"every byte value", counting, ClosedForm(counting)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameChecksum(c.bytes), c.expected) << c.name;
}

TEST(BuildFrame, WritesPreambleAddressesLengthPayloadAndChecksum)
{
    std::vector<uint8_t> longest_payload(MAX_PAYLOAD, 0x41);
    std::vector<uint8_t> longest = BuildFrame(longest_payload, 3);
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        uint8_t destination;
        std::vector<uint8_t> expected;
    };
    // For the text frame the checksum covers 05 FF 04 20 48 69 00: 7 bytes summing to 473, and 255
    // × 480 mod 65536 = 0xDE20, written 20 DE.
    const std::vector<Case> cases = {
        {"Find", {MSG_IDENTIFY}, 0, {0x02, 0x5A, 0x72, 0x02, 0x00, 0xFF, 0x01, 0x00, 0xFC, 0x02}},
        {"the text Hi to address 5",
         {MSG_TEXT, 'H', 'i', 0x00},
         5,
         {0x02, 0x5A, 0x72, 0x02, 0x05, 0xFF, 0x04, 0x20, 0x48, 0x69, 0x00, 0x20, 0xDE}},
        {"an empty payload", {}, 9, {0x02, 0x5A, 0x72, 0x02, 0x09, 0xFF, 0x00, 0xF5, 0x09}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildFrame(c.payload, c.destination), c.expected) << c.name;

    // The longest frame is MAX_FRAME_SIZE bytes, and its length byte at index 6, after four
    // preamble bytes and two addresses, reads 0xFF.
    ASSERT_EQ(longest.size(), MAX_FRAME_SIZE);
    EXPECT_EQ(longest[6], 0xFF);
    // Too long a payload gives an empty vector rather than a frame.
    EXPECT_TRUE(BuildFrame(std::vector<uint8_t>(MAX_PAYLOAD + 1), 3).empty())
        << "a payload of 256 bytes has no length byte";
}

TEST(BuildBlockFrame, WritesCountDataAndChecksumOfTheData)
{
    std::vector<uint8_t> largest(MAX_BLOCK_DATA, 0x5A);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<uint8_t> expected;
    };
    uint16_t sum = ClosedForm(largest);
    std::vector<uint8_t> largest_frame(BLOCK_FRAME_BUFFER, 0x5A);
    // 0x03E4 = 996 data bytes plus two count bytes and two checksum bytes make the 1000 of
    // BLOCK_FRAME_BUFFER.
    largest_frame[0] = 0xE4;
    largest_frame[1] = 0x03;
    largest_frame[BLOCK_FRAME_BUFFER - 2] = static_cast<uint8_t>(sum & 0xFF);
    largest_frame[BLOCK_FRAME_BUFFER - 1] = static_cast<uint8_t>(sum >> 8);
    const std::vector<Case> cases = {
        {"three bytes abc", Bytes("abc"), {0x03, 0x00, 'a', 'b', 'c', 0xD7, 0x27}},
        {"no data, as with a block size of 0", {}, {0x00, 0x00, 0x00, 0x00}},
        {"the largest block fills 1000 bytes", largest, largest_frame},
    };
    for (const Case& c : cases) {
        // The buffer is filled with 0xEE first, so any byte inside the returned length that
        // BuildBlockFrame did not write shows up as a mismatch; the resize drops the rest.
        std::vector<uint8_t> out(BLOCK_FRAME_BUFFER, 0xEE);
        size_t length = BuildBlockFrame(c.data, out);
        out.resize(length);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

}  // namespace
