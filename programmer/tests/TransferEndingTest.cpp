// How transfers end: answers out of turn or too late, a block size of 0, an error or an
// early end after a block frame, a line that stops taking bytes, and progress for large
// data. The device is played by the test through a silent simulated device, which only
// echoes; every byte the programmer writes is compared.

#include <algorithm>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProtocolFixture.h"
#include "programmer/Frame.h"

using namespace kestova;

namespace {

using Bytes = std::vector<uint8_t>;

// Frames a device answer: BuildFrame gets the payload, PROGRAMMER_ADDRESS, and the device's
// address, which is 5 unless given.
Bytes FromDevice(Bytes payload, uint8_t address = 5)
{
    return BuildFrame(payload, PROGRAMMER_ADDRESS, address);
}

// The accept payload is the message code, the block size as two bytes low first, the speed flag,
// and the capacity as four bytes low first. Accept(64) carries 0x40 0x00, and the default 1 MiB
// capacity is 0x00 0x00 0x10 0x00.
Bytes Accept(uint16_t blockSize, uint32_t capacity = 1 << 20, uint8_t speedFlag = SPEED_FLAG_FAST)
{
    return FromDevice({MSG_START_ACCEPTED, static_cast<uint8_t>(blockSize), static_cast<uint8_t>(blockSize >> 8),
                       speedFlag, static_cast<uint8_t>(capacity), static_cast<uint8_t>(capacity >> 8),
                       static_cast<uint8_t>(capacity >> 16), static_cast<uint8_t>(capacity >> 24)});
}

// A framed status; NEXT and DONE further down are bare status bytes sent without a frame.
Bytes Status(uint8_t code)
{
    return FromDevice({MSG_STATUS, code});
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What the programmer writes for the image "main" with 100 data bytes.
const Bytes IMAGE = MakeImage("main", 100);
// The start frame carries MSG_START and "main" with its zero byte, for address 5; IMAGE itself is
// 105 bytes.
const Bytes START = BuildFrame(Join({{MSG_START, 'm', 'a', 'i', 'n', 0}}), 5);
// The two zero bytes the programmer writes once the last block is confirmed.
const Bytes CLOSING = {0x00, 0x00};

// Data begins after the 5 header bytes, so Block(64, 36) covers IMAGE[69..104]. The buffer allows
// 4 framing bytes and is cut to the length BuildBlockFrame returns.
Bytes Block(size_t from, size_t count)
{
    Bytes frame(count + 4);
    size_t length = BuildBlockFrame({IMAGE.data() + 5 + from, count}, frame);
    frame.resize(length);
    return frame;
}

// The device says `answer`; the programmer must then have written `written` more bytes.
struct Step {
    Bytes answer;
    Bytes written;
};

struct ScriptCase {
    const char* name;
    std::vector<Step> steps;
    TransferOutcome nOutcome;
    std::vector<std::string> lines;  // after "Start programming: test image"
    Bytes late;                      // said after the outcome; must change nothing
};

// Lets gtest print a case by its name.
void PrintTo(const ScriptCase& c, std::ostream* out)
{
    *out << c.name;
}

// Device 5 is silent: the test answers for it.
class ScriptedDeviceTest : public ProtocolFixture {
protected:
    void StartScripted()
    {
        devsim::DeviceConfig device = Device(5);
        // A silent device only echoes, so every answer the programmer gets comes from Inject.
        device.nFault = devsim::FAULT_SILENT;
        StartLine({device});
        m_protocol->SetDeviceAddress(5);
    }

    bool WaitHeard(size_t count) const
    {
        // Polls up to about 5 s for the simulator to have heard count bytes.
        for (int i = 0; i < 5000 && m_simulator->Heard().size() < count; ++i)
            std::this_thread::sleep_for(1ms);
        return m_simulator->Heard().size() >= count;
    }
};

class ScriptedTransferTest : public ScriptedDeviceTest, public testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptedTransferTest, EndsAsTheAnswersSayAndStaysEnded)
{
    const ScriptCase& c = GetParam();
    StartScripted();
    ASSERT_TRUE(m_protocol->StartProgramming(IMAGE.data(), IMAGE.size()));
    Bytes expected = START;
    ASSERT_TRUE(WaitHeard(expected.size()));
    for (const Step& step : c.steps) {
        // Each answer is injected only after every byte expected so far was heard, so answers
        // never run ahead of the programmer's writes.
        m_simulator->Inject(step.answer);
        expected.insert(expected.end(), step.written.begin(), step.written.end());
        ASSERT_TRUE(WaitHeard(expected.size()));
    }
    // Ending the transfer must also put the line back to the selected speed.
    EXPECT_EQ(m_events.WaitForFinal(LIMIT), c.nOutcome);
    EXPECT_EQ(m_simulator->LineSpeed(), SELECTED_SPEED);

    const size_t lines = m_events.Lines().size();
    const size_t outcomes = m_events.Outcomes().size();
    // A late answer goes in only after the outcome; the 300 ms give the reader time to act on it.
    if (!c.late.empty()) {
        m_simulator->Inject(c.late);
        std::this_thread::sleep_for(300ms);
    }
    // Heard must match exactly, so any write caused by a late answer fails here.
    EXPECT_EQ(m_simulator->Heard(), expected);
    std::vector<std::string> texts{"Start programming: test image"};
    texts.insert(texts.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(m_events.Lines(), texts);
    EXPECT_EQ(m_events.Lines().size(), lines) << "a late answer is not logged";
    EXPECT_EQ(m_events.Outcomes().size(), outcomes) << "nor reported";
    EXPECT_FALSE(m_protocol->TransferRunning());
    EXPECT_EQ(m_simulator->LineSpeed(), SELECTED_SPEED);
}

const Bytes NEXT = {STATUS_NEXT};
const Bytes DONE = {STATUS_DONE};

// In the first script, the framed status before the accept, the second accept among the blocks and
// the bare NEXT after the closing bytes are all ignored, and DONE ends the transfer as OK. The
// second script answers nothing, so the programmer gives up with OUTCOME_NOT_FOUND. The rest end
// at a refusal, a capacity of 99 for 100 bytes, a block size of 0, an error status, or DONE or
// VERIFYING before the last block. Test names come from the case names.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptedTransferTest,
    testing::Values(
        ScriptCase{"AnswersOutOfTurnAreIgnored",
                   {{Join({Status(STATUS_NEXT), Accept(64)}), Block(0, 64)},
                    {Join({Accept(64), NEXT}), Block(64, 36)},
                    {NEXT, CLOSING},
                    {{STATUS_NEXT, STATUS_DONE}, {}}},
                   OUTCOME_OK,
                   {"Programming ok. 100 bytes."},
                   Join({Accept(64), NEXT, Status(STATUS_NEXT), Status(STATUS_DONE)})},
        ScriptCase{"LateAnswersAfterDeviceNotFound",
                   {},
                   OUTCOME_NOT_FOUND,
                   {"Device not found"},
                   Join({Accept(64), Status(STATUS_NEXT), Status(STATUS_DONE)})},
        ScriptCase{"ALateAcceptAfterAnUnsupportedProgram",
                   {{FromDevice({MSG_UNSUPPORTED}), {}}},
                   OUTCOME_UNSUPPORTED,
                   {"Device not supported this program."},
                   Accept(64)},
        ScriptCase{"ALateAcceptAfterTooLittleCapacity",
                   {{Accept(64, 99), {}}},
                   OUTCOME_TOO_LONG,
                   {"Error. File very long..."},
                   Accept(64)},
        ScriptCase{"BlockSizeZeroIsRefused",
                   {{Accept(0), {}}},
                   OUTCOME_BAD_BLOCK_SIZE,
                   {"Error. The device asked for blocks of 0 bytes."},
                   Join({Accept(64), Status(STATUS_NEXT)})},
        ScriptCase{"AnErrorAfterABlockFrameIsLogged",
                   {{Accept(64), Block(0, 64)}, {{STATUS_ERROR}, {}}},
                   OUTCOME_ERROR_STATUS,
                   {"Error programming blok"},
                   NEXT},
        ScriptCase{"AnErrorAnsweringTheStartIsLogged",
                   {{Status(STATUS_ERROR), {}}},
                   OUTCOME_ERROR_STATUS,
                   {"Error. The device refused programming."},
                   Accept(64)},
        ScriptCase{"DoneAfterTheFirstBlockSaysHowFarItGot",
                   {{Accept(64), Block(0, 64)}, {DONE, {}}},
                   OUTCOME_ENDED_EARLY,
                   {"Programming ok. 64 of 100 bytes.", "The device ended programming early: 64 of 100 bytes were sent."},
                   NEXT},
        ScriptCase{"DoneAnsweringTheStartSaysNothingWasSent",
                   {{Status(STATUS_DONE), {}}},
                   OUTCOME_ENDED_EARLY,
                   {"Programming ok. 0 of 100 bytes.", "The device ended programming early: 0 of 100 bytes were sent."},
                   Accept(64)},
        ScriptCase{"VerifyingBeforeTheLastBlockCountsAsAnEarlyEnd",
                   {{Accept(64), Block(0, 64)}, {{STATUS_VERIFYING}, {}}, {DONE, {}}},
                   OUTCOME_ENDED_EARLY,
                   {"Please wait. Verify...", "Programming ok. 64 of 100 bytes.",
                    "The device ended programming early: 64 of 100 bytes were sent."},
                   {}},
        ScriptCase{"DoneAfterTheLastBlockIsAPlainSuccess",
                   {{Accept(64), Block(0, 64)}, {NEXT, Block(64, 36)}, {DONE, {}}},
                   OUTCOME_OK,
                   {"Programming ok. 100 bytes."},
                   NEXT}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return info.param.name; });

TEST_F(ScriptedDeviceTest, AnErrorAfterABlockFrameResetsTheProgress)
{
    StartScripted();
    const Bytes image = MakeImage("main", 1000);
    ASSERT_TRUE(m_protocol->StartProgramming(image.data(), image.size()));
    m_simulator->Inject(Accept(100));
    // START plus one block frame: 100 data bytes and 4 framing bytes.
    ASSERT_TRUE(WaitHeard(START.size() + 104));
    m_simulator->Inject(NEXT);
    ASSERT_TRUE(WaitHeard(START.size() + 2 * 104));
    m_simulator->Inject({STATUS_ERROR});
    ASSERT_EQ(m_events.WaitForFinal(LIMIT), OUTCOME_ERROR_STATUS);
    using Step = std::pair<uint32_t, uint32_t>;
    // The range 50 is 1000 / 20. Position 5 is the 100 bytes of the first block over the unit of
    // 20, reported before the second block, and the error sets it back to 0.
    EXPECT_EQ(m_events.Progress(), (std::vector<Step>{{50, 5}, {50, 0}}));
}

// The line stops taking bytes while the next block frame is written: the other entry
// points still answer, and the wait for the device's answer starts only once the frame
// has left.
TEST_F(ScriptedDeviceTest, ABlockStuckOnTheLineHoldsNobodyElseUp)
{
    StartScripted();
    const Bytes image = MakeImage("main", 2000);
    auto block = [&image](size_t from, size_t count) {
        Bytes frame(count + 4);
        frame.resize(BuildBlockFrame({image.data() + 5 + from, count}, frame));
        return frame;
    };
    ASSERT_TRUE(m_protocol->StartProgramming(image.data(), image.size()));
    m_simulator->Inject(Accept(996));
    ASSERT_TRUE(WaitHeard(START.size() + 1000));
    // Stall makes the line stop taking bytes, so the second block's 1000-byte write hangs.
    m_simulator->Stall();
    m_simulator->Inject(NEXT);
    // The progress is reported just before the second block is written.
    for (int i = 0; i < 5000 && m_events.Progress().empty(); ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(m_events.Progress().size(), 1u);

    // Calls other entry points from another thread; if the stuck write held the protocol's lock,
    // they would not return.
    auto others = std::async(std::launch::async, [this] {
        m_protocol->SetDeviceAddress(5);
        m_protocol->SetPathText("test image");
        return m_protocol->State();
    });
    ASSERT_EQ(others.wait_for(5s), std::future_status::ready) << "the protocol's lock is held by the write";
    // The state is already TRANSFER_BLOCK_SENT while that frame is still stuck.
    EXPECT_EQ(others.get(), TRANSFER_BLOCK_SENT);
    // Waits past the response time: had the answer timer started before the frame left, the
    // transfer would have ended by now.
    std::this_thread::sleep_for(CDeviceProtocol::RESPONSE_TIME + 200ms);
    EXPECT_TRUE(m_protocol->TransferRunning()) << "no answer can be late for a frame still being written: "
                                               << testing::PrintToString(m_events.Lines());

    m_simulator->Resume();
    // After Resume the second frame finishes. The last 8 data bytes then go as a 12-byte frame,
    // and the next NEXT brings the 2 closing bytes.
    ASSERT_TRUE(WaitHeard(START.size() + 2000));
    m_simulator->Inject(NEXT);
    ASSERT_TRUE(WaitHeard(START.size() + 2000 + 12));
    m_simulator->Inject(NEXT);
    ASSERT_TRUE(WaitHeard(START.size() + 2000 + 12 + 2));
    m_simulator->Inject(DONE);
    EXPECT_EQ(m_events.WaitForFinal(LIMIT), OUTCOME_OK);
    // The 2000 data bytes are split as 996, 996 and 8.
    EXPECT_EQ(m_simulator->Heard(), Join({START, block(0, 996), block(996, 996), block(1992, 8), CLOSING}));
    EXPECT_EQ(m_events.Lines(),
              (std::vector<std::string>{"Start programming: test image", "Programming ok. 2000 bytes."}));
}

TEST(ProgressUnit, KeepsTheRangeWithinSixteenBits)
{
    struct Case {
        uint32_t nDataSize;
        uint32_t nUnit;
        uint32_t nMaximum;
    };
    // The unit stays 20 while the quotient fits 16 bits: 1310719 / 20 = 65535. At 1310720 the unit
    // is 21 (62415 steps), at 5000000 it is 77 (64935), and for the largest 32-bit size 65538
    // gives 65534. An empty image still gets unit 20 and range 0.
    const std::vector<Case> cases = {
        {0, 20, 0},
        {1010, 20, 50},
        {1310719, 20, 65535},
        {1310720, 21, 62415},
        {5000000, 77, 64935},
        {0xFFFFFFFF, 65538, 65534},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressUnit(c.nDataSize), c.nUnit) << c.nDataSize;
        // Dividing by the unit gives the maximum a transfer of that size would report.
        EXPECT_EQ(c.nDataSize / ProgressUnit(c.nDataSize), c.nMaximum) << c.nDataSize;
    }
}

using LargeTransferTest = ProtocolFixture;

TEST_F(LargeTransferTest, ProgressOfDataAboveTheTwentyByteRangeRunsToItsEnd)
{
    devsim::DeviceConfig device = Device(5);
    // 1400000 data bytes in blocks of 996 make 1406 blocks, the last one 620 bytes.
    device.nBlockSize = 996;
    StartLine({device});
    const size_t size = 1400000;
    const Bytes image = MakeImage("main", size);
    m_protocol->SetDeviceAddress(5);
    ASSERT_TRUE(m_protocol->StartProgramming(image.data(), image.size()));
    // 1,406 blocks, each answered in turn: a busy machine may take a while.
    ASSERT_EQ(m_events.WaitForFinal(60s), OUTCOME_OK);
    auto progress = m_events.Progress();
    ASSERT_FALSE(progress.empty());
    // 1400000 is above 1310719, so the unit is larger than 20; the maximum must still fit
    // MAX_PROGRESS.
    const uint32_t maximum = static_cast<uint32_t>(size / ProgressUnit(size));
    EXPECT_LE(maximum, MAX_PROGRESS);
    uint32_t last = 0;
    // Every report uses the same range, and positions never go back or pass it.
    for (auto [range, position] : progress) {
        ASSERT_EQ(range, maximum);
        ASSERT_GE(position, last);
        ASSERT_LE(position, range);
        last = position;
    }
    // The last report reaches the end of the range.
    EXPECT_EQ(last, maximum);
    // The simulated device received every data byte of its first program.
    EXPECT_EQ(m_simulator->Programs().at(0).data.size(), size);
}

}  // namespace
