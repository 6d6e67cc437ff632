#pragma once
// Wire format shared by the programmer and its devices: framed messages, block frames,
// status bytes and the checksum over them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestova {

enum MessageType : uint8_t {
    MSG_IDENTIFY = 0x00,
    MSG_IDENTITY = 0x01,
    MSG_START = 0x02,
    MSG_START_ACCEPTED = 0x03,
    MSG_BLOCK_FAILED = 0x05,
    MSG_TRANSFER_END = 0x07,
    MSG_UNSUPPORTED = 0x0A,
    MSG_TEXT = 0x20,
    MSG_STATUS = 0xFF,
};

enum StatusCode : uint8_t {
    STATUS_ERROR = 0,
    STATUS_NEXT = 1,
    STATUS_DONE = 2,
    STATUS_VERIFYING = 3,
};

constexpr uint8_t PROGRAMMER_ADDRESS = 0xFF;
constexpr uint8_t FRAME_PREAMBLE[4] = {0x02, 0x5A, 0x72, 0x02};
constexpr size_t FRAME_HEADER_SIZE = 7;     // preamble, destination, source, length
constexpr size_t FRAME_OVERHEAD = 9;        // header and checksum
constexpr size_t MAX_PAYLOAD = 255;
constexpr size_t MAX_FRAME_SIZE = MAX_PAYLOAD + FRAME_OVERHEAD;
constexpr size_t MAX_BLOCK_DATA = 996;      // a block frame fits in 1000 bytes
constexpr size_t MAX_TEXT_LENGTH = 69;      // characters of an outgoing MSG_TEXT
constexpr uint8_t SPEED_FLAG_FAST = 2;      // MSG_START_ACCEPTED asks for FAST_LINE_SPEED
constexpr uint32_t FAST_LINE_SPEED = 115200;
constexpr size_t START_ACCEPTED_SIZE = 8;   // type, block size, speed flag, capacity

// 16-bit sum of b*256 + (255 - b) over the bytes; "abc" gives 0x27D7.
uint16_t FrameChecksum(std::span<const uint8_t> bytes);

// A framed message from source to destination. Empty when the payload exceeds MAX_PAYLOAD.
std::vector<uint8_t> BuildFrame(std::span<const uint8_t> payload, uint8_t destination,
                                uint8_t source = PROGRAMMER_ADDRESS);

constexpr size_t BLOCK_FRAME_BUFFER = MAX_BLOCK_DATA + 4;

// Writes a block frame (count, data, checksum of the data) into out, which holds at
// least data.size() + 4 bytes, and returns its length. Empty data gives 00 00 00 00.
size_t BuildBlockFrame(std::span<const uint8_t> data, std::span<uint8_t> out);

// The two bytes that end a transfer.
constexpr uint8_t CLOSING_FRAME[2] = {0x00, 0x00};

}  // namespace kestova
