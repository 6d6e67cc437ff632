// A port that goes away while open, paths that are no serial port, and what closing
// leaves on the line.

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include "ProtocolFixture.h"
#include "programmer/OpenHint.h"

using namespace kestova;

namespace {

// Collects the channel's reports of a lost port.
struct LostReports {
    // Guards reasons, which the callback appends to while the test waits in WaitFor.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> reasons;

    // The callback holds a raw pointer to this object, so it must outlive every call; in the test
    // it is declared before the channel and so is destroyed after it.
    LostCallback Callback()
    {
        return [this](const std::string&, const std::string& reason) {
            std::lock_guard lock(mutex);
            reasons.push_back(reason);
            changed.notify_all();
        };
    }

    bool WaitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        // Returns false if fewer than count reports arrive within 10 s; the predicate also counts
        // reports made before the wait began.
        return changed.wait_for(lock, 10s, [&] { return reasons.size() >= count; });
    }
};

std::unique_ptr<devsim::CDeviceSimulator> StartSimulator(std::vector<devsim::DeviceConfig> devices = {})
{
    devsim::SimulatorOptions options;
    options.devices = std::move(devices);
    options.lifetime = 60s;
    auto simulator = std::make_unique<devsim::CDeviceSimulator>(options);
    std::string error;
    // A failed start is recorded with EXPECT, so the simulator is still returned and the test goes
    // on.
    EXPECT_TRUE(simulator->Start(error)) << error;
    return simulator;
}

TEST(PortLoss, TheChannelSaysAtOnceThatItsPortWentAwayAndCanOpenAgain)
{
    auto first = StartSimulator();
    const std::string path = first->PortPath();
    LostReports lost;
    CSerialChannel channel;
    channel.SetLostCallback(lost.Callback());
    ASSERT_TRUE(channel.OpenPort(path, nullptr, true, true, 115200));
    EXPECT_FALSE(channel.IsLost());

    // Stopping the simulator removes the port under the open channel.
    first->Stop();
    ASSERT_TRUE(lost.WaitFor(1));
    EXPECT_TRUE(lost.reasons[0].starts_with(path + ": ")) << lost.reasons[0];
    // The reason is the path, a colon and a space, then at least one more character of cause.
    EXPECT_GT(lost.reasons[0].size(), path.size() + 2);
    EXPECT_TRUE(channel.IsLost());
    const uint8_t byte = 0x55;
    // Writing to a lost port fails.
    EXPECT_FALSE(channel.WriteBytes(&byte, 1));

    // Closing clears the lost flag, and the same channel then opens a second simulator's port.
    EXPECT_TRUE(channel.ClosePort());
    EXPECT_FALSE(channel.IsLost());
    auto second = StartSimulator();
    ASSERT_TRUE(channel.OpenPort(second->PortPath(), nullptr, true, true, 115200)) << channel.OpenErrorText();
    EXPECT_FALSE(channel.IsLost());
    // Waiting 50 ms lets any late report arrive; the count must still be one, so closing and
    // reopening report nothing.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(lost.reasons.size(), 1u) << "once per loss";
}

using PortLossTransferTest = ProtocolFixture;

TEST_F(PortLossTransferTest, ALostPortEndsTheTransferAtOnce)
{
    // Verifying 20,000 bytes would be given 10.5 s, longer than the test waits.
    devsim::DeviceConfig device = Device(5);
    // Keeps the device verifying far beyond LIMIT, so only the port loss can end the transfer.
    device.nVerifyMs = 60000;
    StartLine({device});
    // Forwards the channel's report of a lost port to the protocol, which must end the running
    // transfer.
    m_channel.SetLostCallback([this](const std::string&, const std::string& reason) { m_protocol->OnPortLost(reason); });
    // The callback is read at OpenPort: open again with it in place.
    auto* protocol = m_protocol.get();
    ASSERT_TRUE(m_channel.OpenPort(
        m_simulator->PortPath(),
        [protocol](const std::string& port, const uint8_t* bytes, size_t count) {
            // Received bytes still reach the protocol after the reopen.
            protocol->OnBytesReceived(port, bytes, count);
        },
        true, true, SELECTED_SPEED));
    // Kept for matching against the loss report, which names the path.
    const std::string path = m_simulator->PortPath();
    m_protocol->SetDeviceAddress(5);
    const std::vector<uint8_t> image = MakeImage("main", 20000);
    ASSERT_TRUE(m_protocol->StartProgramming(image.data(), image.size()));
    ASSERT_TRUE(m_events.WaitForLines(2, LIMIT));
    // The second line shows the device has taken the data and is verifying when the port goes
    // away.
    ASSERT_EQ(m_events.Lines()[1], "Please wait. Verify...");

    m_simulator->Stop();
    EXPECT_EQ(m_events.WaitForFinal(LIMIT), OUTCOME_PORT_LOST);
    auto lines = m_events.Lines();
    ASSERT_EQ(lines.size(), 3u);
    // The third log line is "Com port lost: " followed by the channel's reason, which itself
    // starts with the path.
    EXPECT_TRUE(lines[2].starts_with("Com port lost: " + path + ": ")) << lines[2];
    EXPECT_FALSE(m_protocol->TransferRunning());
}

TEST(PortOpen, AFolderOrAPlainFileIsNamedForWhatItIs)
{
    CTempFolder folder;
    WriteFile(folder.Path("plain"), {1, 2, 3});
    ASSERT_EQ(mkdir(folder.Path("dir").c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::string port;
        // nError is the errno OpenError must give for the path.
        int nError;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a folder", folder.Path("dir"), EISDIR, "it is a folder, not a serial port"},
        {"a regular file", folder.Path("plain"), ENOTTY, "it is a regular file, not a serial port"},
        {"a character device that is no terminal", "/dev/null", ENOTTY, "it is not a serial port"},
    };
    for (const Case& c : cases) {
        CSerialChannel channel;
        EXPECT_FALSE(channel.OpenPort(c.port, nullptr, true, true, 115200)) << c.name;
        EXPECT_EQ(channel.OpenError(), c.nError) << c.name;
        EXPECT_EQ(channel.OpenErrorText(), c.reason) << c.name;
        // For all three the hint must not mention a plugged-in device and must mention
        // /dev/ttyUSB0.
        const std::string hint = OpenHint(channel.OpenError());
        EXPECT_EQ(hint.find("plugged"), std::string::npos) << c.name << ": " << hint;
        EXPECT_NE(hint.find("/dev/ttyUSB0"), std::string::npos) << c.name << ": " << hint;
    }
}

// A pty has no modem lines to look at; the hang-up flag that lowers them at the last
// close is what shows.
TEST(PortClose, ClosingLeavesTheLineToLowerDtrAndRts)
{
    auto line = StartSimulator();
    CSerialChannel channel;
    ASSERT_TRUE(channel.OpenPort(line->PortPath(), nullptr, true, true, 115200));
    termios settings{};
    ASSERT_TRUE(line->GetSettings(settings));
    // Read from the simulator's side of the pty while the channel holds it open.
    EXPECT_EQ(settings.c_cflag & HUPCL, 0u) << "open: the lines stay up";
    ASSERT_TRUE(channel.ClosePort());
    ASSERT_TRUE(line->GetSettings(settings));
    EXPECT_NE(settings.c_cflag & HUPCL, 0u) << "closed: the last close lowers them";
}

}  // namespace
