#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProtocolFixture.h"
#include "programmer/Frame.h"

using namespace kestova;

namespace {

using Bytes = std::vector<uint8_t>;
using MendTest = ProtocolFixture;

Bytes FromDevice(uint8_t address, Bytes payload)
{
    return BuildFrame(payload, PROGRAMMER_ADDRESS, address);
}

Bytes Text(uint8_t address, const std::string& text)
{
    Bytes payload{MSG_TEXT};
    payload.insert(payload.end(), text.begin(), text.end());
    payload.push_back(0);
    return FromDevice(address, payload);
}

Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A device that answers two blocks and then waits, so that the programmer sits in
// TRANSFER_BLOCK_SENT while the test speaks for the device.
class MidTransferTest : public ProtocolFixture {
protected:
    void StartWaitingTransfer()
    {
        devsim::DeviceConfig device = Device(5);
        device.nFault = devsim::FAULT_STOP_AFTER;
        device.nFaultBlock = 2;
        device.nBlockSize = 64;
        StartLine({device});
        m_protocol->SetDeviceAddress(5);
        Bytes image = MakeImage("main", 1000);
        ASSERT_TRUE(m_protocol->StartProgramming(image.data(), image.size()));
        for (int i = 0; i < 5000 && BlocksHeard() < 3; ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(BlocksHeard(), 3u);
        ASSERT_EQ(m_protocol->State(), TRANSFER_BLOCK_SENT);
    }

    size_t BlocksHeard() const
    {
        auto programs = m_simulator->Programs();
        return programs.empty() ? 0 : programs[0].blockSizes.size();
    }

    // The device ends the transfer after three 64-byte blocks of 1000 bytes.
    static constexpr const char* EARLY_END = "The device ended programming early: 192 of 1000 bytes were sent.";

    std::vector<std::string> LinesAfterStart() const
    {
        auto lines = m_events.Lines();
        return {lines.begin() + 1, lines.end()};
    }
};

TEST_F(MidTransferTest, AFramedMessageDuringATransferIsReadAsAMessage)
{
    StartWaitingTransfer();
    m_simulator->Inject(Text(5, "busy"));
    ASSERT_TRUE(m_events.WaitForLines(2, LIMIT));
    EXPECT_EQ(m_protocol->State(), TRANSFER_BLOCK_SENT) << "a text does not end the transfer";

    m_simulator->Inject(FromDevice(5, {MSG_UNSUPPORTED}));
    EXPECT_EQ(m_events.WaitForFinal(LIMIT), OUTCOME_UNSUPPORTED);
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(LinesAfterStart(),
              (std::vector<std::string>{"№5 > busy", "Device not supported this program."}))
        << "no time-out follows, and nothing was taken for STATUS_DONE";
    EXPECT_EQ(m_simulator->LineSpeed(), SELECTED_SPEED);
}

TEST_F(MidTransferTest, AFramedStatusDuringATransferCounts)
{
    StartWaitingTransfer();
    m_simulator->Inject(FromDevice(5, {MSG_STATUS, STATUS_DONE}));
    EXPECT_EQ(m_events.WaitForFinal(LIMIT), OUTCOME_ENDED_EARLY);
    EXPECT_EQ(LinesAfterStart(), (std::vector<std::string>{"Programming ok. 192 of 1000 bytes.", EARLY_END}));
}

TEST_F(MidTransferTest, ALone02IsStatusDoneAndWhatFollowsIsReadAfterIt)
{
    StartWaitingTransfer();
    // 0x02 and then a frame: the second 0x02 breaks the preamble, so the first is a status.
    m_simulator->Inject(Join({STATUS_DONE}, Text(5, "bye")));
    EXPECT_EQ(m_events.WaitForFinal(LIMIT), OUTCOME_ENDED_EARLY);
    ASSERT_TRUE(m_events.WaitForLines(4, LIMIT));
    EXPECT_EQ(LinesAfterStart(), (std::vector<std::string>{"Programming ok. 192 of 1000 bytes.", EARLY_END, "№5 > bye"}));
}

TEST_F(MidTransferTest, ALone02WithNothingAfterItIsStatusDone)
{
    StartWaitingTransfer();
    m_simulator->Inject({STATUS_DONE});
    EXPECT_EQ(m_events.WaitForFinal(LIMIT), OUTCOME_ENDED_EARLY);
    EXPECT_EQ(LinesAfterStart(), (std::vector<std::string>{"Programming ok. 192 of 1000 bytes.", EARLY_END}));
}

TEST_F(MendTest, ReleasedDataIsNeverSentAgain)
{
    // After STATUS_VERIFYING a stray STATUS_NEXT; after STATUS_DONE a framed STATUS_NEXT
    // and a MSG_START_ACCEPTED.
    devsim::DeviceConfig device = Device(5);
    device.nFault = devsim::FAULT_STRAY_NEXT;
    device.nVerifyMs = 100;
    StartLine({device});
    ASSERT_EQ(Program(MakeImage("main", 500), 5), OUTCOME_OK);
    size_t heard = m_simulator->Heard().size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(m_simulator->Heard().size(), heard) << "nothing is sent after the closing frame";
    EXPECT_EQ(m_events.Lines(), (std::vector<std::string>{"Start programming: test image",
                                                          "Please wait. Verify...",
                                                          "Programming ok. 500 bytes."}));
    EXPECT_EQ(m_events.Outcomes(), std::vector<TransferOutcome>{OUTCOME_OK});
}

TEST_F(MendTest, AStatusMessageWithoutItsCodeIsIgnored)
{
    devsim::DeviceConfig device = Device(5);
    device.nFault = devsim::FAULT_SHORT_STATUS;
    StartLine({device});
    EXPECT_EQ(Program(MakeImage("main", 100), 5), OUTCOME_NOT_FOUND)
        << "the zero byte after the payload is not STATUS_ERROR";
    EXPECT_TRUE(HasLine("Device not found"));
}

TEST_F(MendTest, AnUnknownStatusChangesNothingUntilTheTimeOut)
{
    devsim::DeviceConfig device = Device(5);
    device.nFault = devsim::FAULT_ODD_STATUS;
    StartLine({device});
    EXPECT_EQ(Program(MakeImage("main", 300), 5), OUTCOME_NOT_PROGRAMMING);
}

// Holds the protocol's lock past the response deadline while it reports a device text,
// as a busy machine might.
class CSlowEvents : public CRecordingEvents {
public:
    void OnLogLine(const std::string& text) override
    {
        CRecordingEvents::OnLogLine(text);
        if (text.starts_with("№"))
            std::this_thread::sleep_for(500ms);
    }
};

// The device is played by the test: it answers the start late, while the lock is held
// past the deadline, then answers the block and the closing frame.
TEST_F(MendTest, AReplyThatArrivesAsTheTimerRunsOutIsNotATimeOut)
{
    devsim::DeviceConfig device = Device(5);
    device.nFault = devsim::FAULT_SILENT;
    CSlowEvents events;
    StartLine({device}, &events);
    m_protocol->SetDeviceAddress(5);
    Bytes image = MakeImage("main", 40);
    auto waitHeard = [this](size_t count) {
        for (int i = 0; i < 5000 && m_simulator->Heard().size() < count; ++i)
            std::this_thread::sleep_for(1ms);
        return m_simulator->Heard().size() == count;
    };
    const size_t start_frame = 15, block_frame = 44, closing_frame = 2;

    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m_protocol->StartProgramming(image.data(), image.size()));
    std::this_thread::sleep_until(start + 250ms);
    // Read in one go: the text holds the lock until after the deadline, and the accept
    // behind it restarts the response timer before the timer thread can look.
    m_simulator->Inject(Join(Text(5, "wait"),
                             FromDevice(5, {MSG_START_ACCEPTED, 64, 0, 0, 0, 0, 1, 0})));
    ASSERT_TRUE(waitHeard(start_frame + block_frame));
    m_simulator->Inject({STATUS_NEXT});
    ASSERT_TRUE(waitHeard(start_frame + block_frame + closing_frame));
    m_simulator->Inject({STATUS_DONE});

    EXPECT_EQ(events.WaitForFinal(LIMIT), OUTCOME_OK);
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{"Start programming: test image",
                                                        "№5 > wait", "Programming ok. 40 bytes."}));
    m_channel.ClosePort();
}

}  // namespace
