// The programmer window when things go wrong: the port goes away, a block is answered
// with an error, a file is too long for any device, and the line stops taking bytes.

#include <wx/uiaction.h>

#include <atomic>
#include <thread>

#include <unistd.h>

#include "DialogFixture.h"
#include "programmer/Frame.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

class DialogEndingTest : public ProgrammerDialogTest {
protected:
    // A window open on COM 1 with the simulator behind it.
    void Open(std::vector<devsim::DeviceConfig> devices)
    {
        // The simulator must run before LinkCom, which links COM 1 (the name "ttyS0") to the
        // simulator's pty.
        StartSimulator(std::move(devices));
        LinkCom(1);
        OpenDialog();
    }

    void Program(const std::string& name, const Bytes& bytes) const
    {
        WriteFile(File(name), bytes);
        SetText(IDC_PATH, wxString::FromUTF8(File(name)));
        Click(IDC_PROGRAMMING);
    }

    bool WaitForLogStart(const std::string& start) const
    {
        // Matches on a prefix, because the lost-port line ends with a system error text that the
        // test does not fix.
        return PumpUntil([&] {
            for (const std::string& text : LogTexts())
                if (text.starts_with(start))
                    return true;
            return false;
        });
    }

    bool WaitHeard(size_t count) const
    {
        return PumpUntil([&] { return m_simulator->Heard().size() >= count; });
    }

    bool LineControlsEnabled() const
    {
        return Control<wxButton>(IDC_FIND)->IsEnabled() && Ports()->IsEnabled();
    }

    // Presses a button with the mouse.
    void PressWithTheMouse(int id) const
    {
        // Unlike Click, which sends the command event directly, this goes through real mouse
        // input. The window is raised and events pumped first so that the click at the button's
        // centre lands on it.
        wxWindow* button = m_pDialog->FindWindow(id);
        m_pDialog->Raise();
        Pump(100ms);
        wxUIActionSimulator mouse;
        mouse.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
        Pump(50ms);
        mouse.MouseClick();
    }
};

TEST_F(DialogEndingTest, APortThatGoesAwayIsLoggedAndOpenedAgainWhenNeeded)
{
    Open({Device(5)});
    ASSERT_TRUE(PumpUntil([&] { return Devices()->GetCount() == 1; }));
    const std::string port = File("ttyS0");

    // Stopping the simulator removes the pty, while the ttyS0 link still points at it.
    m_simulator->Stop();
    ASSERT_TRUE(WaitForLogStart("Com port lost: " + port + ": "));

    // Nothing behind the name: the next Find says so.
    Pump(CProgrammerDialog::FIND_GUARD + 100ms);
    PressWithTheMouse(IDC_FIND);
    ASSERT_TRUE(WaitForLog("Opening the port again: " + port));
    // Reopening follows the dangling link, hence "No such file or directory". It is also the only
    // message box shown so far.
    EXPECT_TRUE(LogHas("Com port opening ERROR: " + port + ": No such file or directory"));
    ASSERT_EQ(m_pPrompts->messages.size(), 1u);
    EXPECT_EQ(m_pPrompts->messages[0], "Com port opening ERROR");

    // The adapter is back under the same name: "Programming" opens it again and programs.
    StartSimulator({Device(5)});
    unlink(port.c_str());
    LinkCom(1);
    SetText(IDC_ADDRESS, "5");
    // Log lines up to here are counted so that the lines Programming adds can be compared exactly:
    // reopen, start, success, and nothing else.
    const size_t opened = LogTexts().size();
    Program("dev.evc", MakeImage("main", 100));
    ASSERT_TRUE(WaitForLog("Programming ok. 100 bytes."));
    const std::vector<std::string> texts = LogTexts();
    EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<ptrdiff_t>(opened), texts.end()),
              (std::vector<std::string>{"Opening the port again: " + port, "Start programming: " + File("dev.evc"),
                                        "Programming ok. 100 bytes."}));
    // Reopening during Programming adds no second message box.
    EXPECT_EQ(m_pPrompts->messages.size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return LineControlsEnabled(); }));
}

TEST_F(DialogEndingTest, AnErrorAfterABlockIsLoggedAndTheProgressBarStartsOver)
{
    devsim::DeviceConfig device = Device(5);
    // Blocks of 64 bytes with an error answer to block 6. After the error the gauge returns to 0,
    // the line controls come back, and the error is the last log line.
    device.nBlockSize = 64;
    device.nFault = devsim::FAULT_BLOCK_ERROR;
    device.nFaultBlock = 6;
    Open({device});
    SetText(IDC_ADDRESS, "5");
    Program("dev.evc", MakeImage("main", 1000));
    ASSERT_TRUE(WaitForLog("Error programming blok"));
    EXPECT_TRUE(PumpUntil([&] { return Control<wxGauge>(IDC_PROGRESS)->GetValue() == 0; }));
    EXPECT_EQ(Control<wxGauge>(IDC_PROGRESS)->GetRange(), 50);
    EXPECT_TRUE(PumpUntil([&] { return LineControlsEnabled(); }));
    EXPECT_EQ(LogTexts().back(), "Error programming blok");
}

TEST_F(DialogEndingTest, AFileTooLongForAnyDeviceIsRefusedUnread)
{
    Open({Device(5)});
    const std::string path = File("huge.psnd");
    WriteFile(path, {});
    // 5LL << 30 is 5 × 1073741824 = 5368709120 bytes, the size quoted in the message. The file is
    // only extended, not written, so nothing this large is actually stored.
    ASSERT_EQ(truncate(path.c_str(), 5LL << 30), 0);
    Pump(200ms);
    const size_t heard = m_simulator->Heard().size();
    SetText(IDC_PATH, wxString::FromUTF8(path));
    Click(IDC_PROGRAMMING);
    // The message is checked without pumping, so the refusal happens inside the click handler. An
    // unchanged count of heard bytes confirms nothing was sent.
    EXPECT_EQ(LogTexts().back(), "Error. File very long: " + path +
                                     ": 5368709120 bytes; no device takes more than 4294967295 bytes of data.");
    Pump(100ms);
    EXPECT_EQ(m_simulator->Heard().size(), heard);
    EXPECT_TRUE(LineControlsEnabled());
}

// The device is played by the test. While the second block cannot leave, the window
// takes a new address at once.
TEST_F(DialogEndingTest, TheWindowAnswersWhileABlockIsStuckOnTheLine)
{
    devsim::DeviceConfig device = Device(5);
    // With FAULT_SILENT the simulator does not answer; the test injects each answer itself.
    device.nFault = devsim::FAULT_SILENT;
    Open({device});
    SetText(IDC_ADDRESS, "5");
    // Pumping through FIND_GUARD gives the start-up search time to finish before counting heard
    // bytes.
    Pump(CProgrammerDialog::FIND_GUARD);
    const size_t before = m_simulator->Heard().size();
    const Bytes image = MakeImage("main", 2000);
    Program("dev.evc", image);
    const size_t start = 9 + 6;
    ASSERT_TRUE(WaitHeard(before + start));
    const Bytes accept = {kestova::MSG_START_ACCEPTED, 0xE4, 0x03, 2, 0, 0, 1, 0};  // blocks of 996 bytes
    m_simulator->Inject(kestova::BuildFrame(accept, kestova::PROGRAMMER_ADDRESS, 5));
    ASSERT_TRUE(WaitHeard(before + start + 1000));
    // From here the line takes no more bytes, so the second block sent after STATUS_NEXT gets
    // stuck.
    m_simulator->Stall();
    m_simulator->Inject({kestova::STATUS_NEXT});
    ASSERT_TRUE(PumpUntil([&] { return Control<wxGauge>(IDC_PROGRESS)->GetValue() > 0; }));

    // Should the window wait for the line, the line is freed after a while so that the
    // test can end.
    std::atomic<bool> freedByTimer = false;
    std::atomic<bool> done = false;
    // Checks at most 500 times at 10 ms, about 5 s, then resumes the line itself. If the address
    // changes below block on the line, only this resume lets them return, and freedByTimer records
    // that it happened.
    std::thread timer([&] {
        for (int i = 0; i < 500 && !done; ++i)
            std::this_thread::sleep_for(10ms);
        if (!done) {
            freedByTimer = true;
            m_simulator->Resume();
        }
    });
    SetText(IDC_ADDRESS, "7");
    SetText(IDC_ADDRESS, "5");
    // Read before done is set, so a resume by the timer after this point does not count as
    // waiting.
    const bool waited = freedByTimer;
    done = true;
    timer.join();
    EXPECT_FALSE(waited) << "the window waited for the line";
    // Frees the line in the normal case, where the timer did not; the rest of the exchange then
    // runs to its end.
    m_simulator->Resume();

    ASSERT_TRUE(WaitHeard(before + start + 2000));
    m_simulator->Inject({kestova::STATUS_NEXT});
    ASSERT_TRUE(WaitHeard(before + start + 2000 + 12));
    m_simulator->Inject({kestova::STATUS_NEXT});
    ASSERT_TRUE(WaitHeard(before + start + 2000 + 12 + 2));
    m_simulator->Inject({kestova::STATUS_DONE});
    EXPECT_TRUE(WaitForLog("Programming ok. 2000 bytes."));
    EXPECT_FALSE(LogHas("Device not programming"));
}

}  // namespace
