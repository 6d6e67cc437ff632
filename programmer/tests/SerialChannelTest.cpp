/*
 * Tests CSerialChannel against a simulated line with no devices, which echoes each byte it hears.
 * It covers the terminal settings OpenPort applies at every offered speed, speed changes that
 * touch nothing else, and all 256 byte values. It also covers large input split into bounded
 * chunks, unread input dropped before a write, exclusive use across open, reopen and close, failed
 * opens, and a reader that goes quiet once the line hangs up. CCollector gathers what the reader
 * thread hands over and lets a test block until enough bytes have come.
 */
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>

#include "ProtocolFixture.h"
#include "devsim/DeviceSimulator.h"
#include "programmer/LineSpeed.h"
#include "programmer/SerialChannel.h"

using namespace kestova;

namespace {

using Bytes = std::vector<uint8_t>;

// Collects what the channel's reader hands over.
class CCollector {
public:
    // The callback captures this, so the collector must outlive the channel's reader; the channels
    // here are locals that end before the fixture's collector.
    ReceiveCallback Callback()
    {
        return [this](const std::string&, const uint8_t* bytes, size_t count) {
            std::lock_guard lock(m_mutex);
            m_bytes.insert(m_bytes.end(), bytes, bytes + count);
            // The largest single delivery is kept so a test can check the reader's chunk bound.
            m_largestChunk = std::max(m_largestChunk, count);
            m_changed.notify_all();
        };
    }

    bool WaitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        // Returns false after 10 s without that many bytes.
        return m_changed.wait_for(lock, 10s, [&] { return m_bytes.size() >= count; });
    }

    Bytes Received()
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

    size_t LargestChunk()
    {
        std::lock_guard lock(m_mutex);
        return m_largestChunk;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Bytes m_bytes;
    size_t m_largestChunk = 0;
};

// A line with no devices: it only echoes.
class SerialChannelTest : public testing::Test {
protected:
    void SetUp() override
    {
        devsim::SimulatorOptions options;
        options.lifetime = 60s;
        m_line = std::make_unique<devsim::CDeviceSimulator>(options);
        std::string error;
        ASSERT_TRUE(m_line->Start(error)) << error;
    }

    std::unique_ptr<devsim::CDeviceSimulator> m_line;
    CCollector m_collector;
};

TEST_F(SerialChannelTest, OpensRaw8N1WithoutFlowControlAtEverySpeedOffered)
{
    for (uint32_t speed : LINE_SPEEDS) {
        CSerialChannel channel;
        // A fresh channel is opened for each speed; the callback is null because this test reads
        // settings, not data.
        ASSERT_TRUE(channel.OpenPort(m_line->PortPath(), nullptr, true, true, speed)) << speed;
        termios settings{};
        ASSERT_TRUE(m_line->GetSettings(settings));
        EXPECT_EQ(TermiosToSpeed(cfgetospeed(&settings)), speed);
        EXPECT_EQ(TermiosToSpeed(cfgetispeed(&settings)), speed);
        // CS8 with no parity, no second stop bit, no hardware flow control and no hang-up on close
        // gives 8N1; CLOCAL and CREAD ignore the modem lines and turn the receiver on.
        EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << speed;
        EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u) << speed;
        EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD)) << speed;
        // No software flow control or input rewriting, non-canonical input without echo or signal
        // characters, and output passed unchanged.
        EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY | ICRNL | ISTRIP), 0u) << speed;
        EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << speed;
        EXPECT_EQ(settings.c_oflag & OPOST, 0u) << speed;
        // IsExclusive is the simulator's view of whether the pty was put in exclusive mode.
        EXPECT_TRUE(m_line->IsExclusive()) << speed;
    }
}

TEST_F(SerialChannelTest, SetBaudRateChangesOnlyTheSpeed)
{
    CSerialChannel channel;
    ASSERT_TRUE(channel.OpenPort(m_line->PortPath(), nullptr, true, true, 115200));
    termios before{};
    ASSERT_TRUE(m_line->GetSettings(before));
    ASSERT_TRUE(channel.SetBaudRate(9600));
    termios after{};
    ASSERT_TRUE(m_line->GetSettings(after));
    EXPECT_EQ(TermiosToSpeed(cfgetospeed(&after)), 9600u);
    // Masking CBAUD leaves only the bits that must not differ.
    EXPECT_EQ(after.c_cflag & ~CBAUD, before.c_cflag & ~CBAUD);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    // 12345 is no termios speed; the refusal must leave 9600 in place.
    EXPECT_FALSE(channel.SetBaudRate(12345)) << "a speed the line cannot take";
    EXPECT_EQ(m_line->LineSpeed(), 9600u);
}

TEST_F(SerialChannelTest, EveryByteValuePassesBothWays)
{
    CSerialChannel channel;
    ASSERT_TRUE(channel.OpenPort(m_line->PortPath(), m_collector.Callback(), true, true, 115200));
    // 0x03, 0x11 and 0x13 would be swallowed by a line that is not raw.
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<uint8_t>(i));
    ASSERT_TRUE(channel.WriteBytes(all.data(), all.size()));
    ASSERT_TRUE(m_collector.WaitFor(all.size()));
    EXPECT_EQ(m_collector.Received(), all) << "the echo returns every byte unchanged";
    // Heard is what the simulator received, so this checks the write side apart from the echo.
    EXPECT_EQ(m_line->Heard(), all);
}

TEST_F(SerialChannelTest, LargeInputArrivesWholeInChunksOfAtMost64KiB)
{
    CSerialChannel channel;
    ASSERT_TRUE(channel.OpenPort(m_line->PortPath(), m_collector.Callback(), true, true, 115200));
    // 200002 bytes: the name "x", a zero and 200000 data bytes, over three times the 64 KiB of the
    // test's name.
    Bytes big = MakeImage("x", 200000);
    m_line->Inject(big);
    ASSERT_TRUE(m_collector.WaitFor(big.size()));
    EXPECT_EQ(m_collector.Received(), big);
    // No delivery may exceed READ_SIZE, however much input is waiting.
    EXPECT_LE(m_collector.LargestChunk(), CSerialChannel::READ_SIZE);
}

TEST_F(SerialChannelTest, WriteDiscardsBytesThatArrivedButWereNotRead)
{
    std::mutex gate;
    // The test holds gate from the start, so the first callback blocks on it and the reader cannot
    // take the 0xEE bytes injected afterwards.
    std::unique_lock held(gate);
    std::atomic<int> calls = 0;
    ReceiveCallback collect = m_collector.Callback();
    auto callback = [&](const std::string& port, const uint8_t* bytes, size_t count) {
        if (calls++ == 0) {
            // The reader stays busy with the first chunk until the test lets it go.
            std::lock_guard wait(gate);
        }
        collect(port, bytes, count);
    };
    CSerialChannel channel;
    ASSERT_TRUE(channel.OpenPort(m_line->PortPath(), callback, true, true, 115200));
    m_line->Inject({0x01});
    // Waits up to about 5 s for the reader to enter the first callback.
    for (int i = 0; i < 5000 && calls == 0; ++i)
        std::this_thread::sleep_for(1ms);
    m_line->Inject({0xEE, 0xEE, 0xEE});
    // Then waits until the simulator counts all three 0xEE bytes as still unread by the
    // programmer.
    for (int i = 0; i < 5000 && m_line->WaitingForProgrammer() < 3; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(m_line->WaitingForProgrammer(), 3u);

    const uint8_t frame[] = {0x00, 0x00};
    // The write happens while those bytes are still unread; the expected result shows that
    // WriteBytes drops them first.
    ASSERT_TRUE(channel.WriteBytes(frame, sizeof frame));
    // Releasing the gate lets the reader deliver 0x01 and then read on, finding only the echoed
    // frame.
    held.unlock();
    ASSERT_TRUE(m_collector.WaitFor(3));
    channel.ClosePort();
    EXPECT_EQ(m_collector.Received(), (Bytes{0x01, 0x00, 0x00}))
        << "the unread 0xEE bytes are gone; the echo of the write is not";
}

TEST_F(SerialChannelTest, ClosePortClearsExclusiveUseAndReopeningMovesIt)
{
    devsim::SimulatorOptions options;
    options.lifetime = 60s;
    devsim::CDeviceSimulator other(options);
    std::string error;
    ASSERT_TRUE(other.Start(error)) << error;

    CSerialChannel channel;
    // ClosePort reports whether a port was open.
    EXPECT_FALSE(channel.ClosePort()) << "nothing was open";
    ASSERT_TRUE(channel.OpenPort(m_line->PortPath(), nullptr, true, true, 115200));
    EXPECT_TRUE(channel.IsOpen());
    EXPECT_TRUE(m_line->IsExclusive());

    CSerialChannel second;
    // The first channel holds the pty in exclusive mode, so a second open fails with EBUSY and
    // leaves that channel closed.
    EXPECT_FALSE(second.OpenPort(m_line->PortPath(), nullptr, true, true, 115200));
    EXPECT_EQ(second.OpenError(), EBUSY);
    EXPECT_FALSE(second.IsOpen());

    // OpenPort on an open channel first closes the old port, which releases its exclusive hold.
    ASSERT_TRUE(channel.OpenPort(other.PortPath(), nullptr, true, true, 115200));
    EXPECT_FALSE(m_line->IsExclusive()) << "opening another port closes the first";
    EXPECT_TRUE(other.IsExclusive());
    // Now the first pty is free for the second channel.
    EXPECT_TRUE(second.OpenPort(m_line->PortPath(), nullptr, true, true, 115200));

    EXPECT_TRUE(channel.ClosePort());
    EXPECT_FALSE(other.IsExclusive());
    EXPECT_FALSE(channel.IsOpen());
    // A closed channel refuses writes.
    EXPECT_FALSE(channel.WriteBytes(reinterpret_cast<const uint8_t*>("x"), 1));
}

TEST_F(SerialChannelTest, FailedOpensLeaveTheChannelClosedWithTheReason)
{
    CTempFolder folder;
    WriteFile(folder.Path("plain"), {1, 2, 3});
    struct Case {
        const char* name;
        std::string port;
        uint32_t nSpeed;
        int nError;
    };
    const std::vector<Case> cases = {
        {"a missing device", "/dev/ttyUSB-missing", 115200, ENOENT},
        {"a file that is no terminal", folder.Path("plain"), 115200, ENOTTY},
        {"a speed the line cannot take", m_line->PortPath(), 12345, EINVAL},
    };
    for (const Case& c : cases) {
        CSerialChannel channel;
        // Each case starts from an open, working port, so the test also shows that a failed
        // OpenPort closes whatever was open.
        ASSERT_TRUE(channel.OpenPort(m_line->PortPath(), nullptr, true, true, 115200));
        EXPECT_FALSE(channel.OpenPort(c.port, nullptr, true, true, c.nSpeed)) << c.name;
        EXPECT_EQ(channel.OpenError(), c.nError) << c.name;
        EXPECT_FALSE(channel.OpenErrorText().empty()) << c.name;
        EXPECT_FALSE(channel.IsOpen()) << c.name;
        EXPECT_FALSE(m_line->IsExclusive()) << c.name << ": the port open before was closed";
    }
}

TEST_F(SerialChannelTest, ReaderStopsWatchingALineThatWentAway)
{
    CSerialChannel channel;
    ASSERT_TRUE(channel.OpenPort(m_line->PortPath(), m_collector.Callback(), true, true, 115200));
    // Stop takes the other end of the pty away while the channel's reader is still running.
    m_line->Stop();
    // Total CPU time of the process, user plus system.
    auto cpu = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    auto before = cpu();
    std::this_thread::sleep_for(300ms);
    // Under 150 ms of CPU in 300 ms of sleep shows the reader is not looping on the hung-up
    // descriptor.
    EXPECT_LT(cpu() - before, 150ms) << "a reader spinning on a hung-up line";
    // The port still counts as open until it is closed, so ClosePort returns true.
    EXPECT_TRUE(channel.ClosePort());
}

}  // namespace
