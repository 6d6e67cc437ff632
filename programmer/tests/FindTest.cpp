/*
 * Drives the protocol's Find and text sending against simulated devices on one line. It checks the
 * bytes the devices hear, the devices and log lines that come back, and how the reader handles bad
 * checksums, stray start bytes and unfinished frames. Each test starts the line with its devices,
 * sends, then waits with a time limit for the events it expects.
 */
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProtocolFixture.h"

using namespace kestova;

namespace {

using Bytes = std::vector<uint8_t>;
using FindTest = ProtocolFixture;

// The exact bytes a Find puts on the line, compared with what the simulator heard.
const Bytes FIND_FRAME = {0x02, 0x5A, 0x72, 0x02, 0x00, 0xFF, 0x01, 0x00, 0xFC, 0x02};

TEST_F(FindTest, ListsEveryDeviceWithItsOwnAddress)
{
    StartLine({Device(5, "Lamp"), Device(7, "\xCD\xE0\xF1\xEE\xF1")});
    ASSERT_TRUE(m_protocol->SendFind());
    ASSERT_TRUE(m_events.WaitForDevices(2, LIMIT));
    auto devices = m_events.Devices();
    // Both devices answer the one Find and their order of arrival is not fixed, so the list is
    // sorted by address before comparing.
    std::sort(devices.begin(), devices.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(devices, (std::vector<std::pair<std::string, uint8_t>>{{"Lamp", 5}, {"Насос", 7}}));
    EXPECT_EQ(m_simulator->Heard(), FIND_FRAME);
    EXPECT_TRUE(m_events.Lines().empty()) << "the echo of the Find is dropped";
}

TEST_F(FindTest, TextsGoToTheDeviceAddressAndAnswersAreLogged)
{
    StartLine({Device(5, "Lamp")});
    m_protocol->SetDeviceAddress(5);
    ASSERT_TRUE(m_protocol->SendText("Hi"));
    ASSERT_TRUE(m_events.WaitForLines(1, LIMIT));
    EXPECT_EQ(m_events.Lines(), std::vector<std::string>{"№5 > got: Hi"});
    EXPECT_EQ(m_simulator->Heard(),
              (Bytes{0x02, 0x5A, 0x72, 0x02, 0x05, 0xFF, 0x04, 0x20, 0x48, 0x69, 0x00, 0x20, 0xDE}));
}

TEST_F(FindTest, AddressUsesTheLowEightBitsAndTextsAreCut)
{
    StartLine({Device(44, "Lamp")});
    // Only the low eight bits of 300 are kept: 300 - 256 = 44, the device's address, which the
    // frame carries at index 4.
    m_protocol->SetDeviceAddress(300);
    // 100 characters go in, and 69 come out, both in the frame and in the logged answer.
    ASSERT_TRUE(m_protocol->SendText(std::string(100, 'x')));
    ASSERT_TRUE(m_events.WaitForLines(1, LIMIT));
    EXPECT_EQ(m_events.Lines(), std::vector<std::string>{"№44 > got: " + std::string(69, 'x')});
    Bytes heard = m_simulator->Heard();
    ASSERT_GT(heard.size(), 6u);
    EXPECT_EQ(heard[4], 44);
    EXPECT_EQ(heard[6], 69 + 2) << "type, 69 characters and the zero byte";
}

TEST_F(FindTest, DeviceTextsCannotForgeLogLines)
{
    StartLine({Device(5, "Lamp\r\n12:00:00 Programming ok. 9 bytes.")});
    m_protocol->SetDeviceAddress(5);
    // One at a time: a write discards answers that have arrived and were not read yet.
    ASSERT_TRUE(m_protocol->SendFind());
    ASSERT_TRUE(m_events.WaitForDevices(1, LIMIT));
    ASSERT_TRUE(m_protocol->SendText("a\nb\x1b[1m"));
    ASSERT_TRUE(m_events.WaitForLines(1, LIMIT));
    EXPECT_EQ(m_events.Devices()[0].first, "Lamp??12:00:00 Programming ok. 9 bytes.");
    EXPECT_EQ(m_events.Lines(), std::vector<std::string>{"№5 > got: a?b?[1m"});
}

TEST_F(FindTest, AFrameWithAWrongChecksumIsDroppedAndTheGoodOneFound)
{
    devsim::DeviceConfig noisy = Device(5, "Lamp");
    noisy.nFault = devsim::FAULT_BAD_FRAME;
    StartLine({noisy});
    ASSERT_TRUE(m_protocol->SendFind());
    ASSERT_TRUE(m_events.WaitForDevices(1, LIMIT));
    // Keeps waiting after the first find so a second copy would have time to show up. Only one
    // entry may be listed.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(m_events.Devices(), (std::vector<std::pair<std::string, uint8_t>>{{"Lamp", 5}}));
}

TEST_F(FindTest, AStray02InFrontOfAFrameHidesIt)
{
    devsim::DeviceConfig stray = Device(5, "Stray");
    stray.nFault = devsim::FAULT_STRAY_STX;
    stray.nReplyDelayMs = 0;
    devsim::DeviceConfig later = Device(7, "Later");
    later.nReplyDelayMs = 100;
    StartLine({stray, later});
    ASSERT_TRUE(m_protocol->SendFind());
    ASSERT_TRUE(m_events.WaitForDevices(1, LIMIT));
    // Waits past the later device's 100 ms delay, so the stray device's frame would have been
    // listed by now if it had been found.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_events.Devices(), (std::vector<std::pair<std::string, uint8_t>>{{"Later", 7}}))
        << "the second 0x02 is the byte that breaks the preamble; the next frame is found";
}

// How long the device stays silent after its partial frame.
struct PartialFrameCase {
    const char* name;
    uint32_t nGapMs;
    bool bFound;
};

void PrintTo(const PartialFrameCase& c, std::ostream* out)
{
    *out << c.name;
}

class PartialFrameTest : public ProtocolFixture,
                         public testing::WithParamInterface<PartialFrameCase> {};

// The device sends the start of a frame that claims 255 payload bytes, falls silent for
// the gap, then sends its answer.
TEST_P(PartialFrameTest, AnUnfinishedFrameIsDroppedAfterASecondOfSilence)
{
    devsim::DeviceConfig device = Device(5, "Lamp");
    device.nFault = devsim::FAULT_PARTIAL_FRAME;
    device.nGapMs = GetParam().nGapMs;
    StartLine({device});
    ASSERT_TRUE(m_protocol->SendFind());
    // The wait allows the gap plus 700 ms: 2000 ms for the 1300 ms gap and 1000 ms for the 300 ms
    // one.
    EXPECT_EQ(m_events.WaitForDevices(1, std::chrono::milliseconds(GetParam().nGapMs + 700)),
              GetParam().bFound);
}

INSTANTIATE_TEST_SUITE_P(
    Gaps, PartialFrameTest,
    testing::Values(PartialFrameCase{"LongerThanASecond", 1300, true},
                    PartialFrameCase{"ShorterThanASecondSoTheAnswerIsTakenAsPayload", 300, false}),
    [](const testing::TestParamInfo<PartialFrameCase>& info) { return info.param.name; });

}  // namespace
