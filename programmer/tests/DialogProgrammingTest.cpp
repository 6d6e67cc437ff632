// The programmer window's "Programming": the file sent, the log, the progress bar, the
// controls held during a transfer, and closing in the middle of one.

#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "DialogFixture.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// A window open on COM 1 with device 5 behind it, its search answered.
class DialogProgrammingTest : public ProgrammerDialogTest {
protected:
    // Starts one simulated device behind COM 1, opens the window, waits for the start-up search to
    // list the device and picks it, so the address box holds 5 before the test body runs. A
    // failing ASSERT here returns only from this helper; the calling test carries on.
    void Open(devsim::DeviceConfig device)
    {
        StartSimulator({device});
        LinkCom(1);
        OpenDialog();
        ASSERT_TRUE(PumpUntil([&] { return Devices()->GetCount() == 1; }));
        ChooseDevice(0);
        ASSERT_EQ(Text(IDC_ADDRESS), "5");
    }

    // Writes the file and presses "Programming" with its path in the path box.
    void Program(const std::string& name, const Bytes& bytes)
    {
        // The file must exist before the click, because the click reads the file named in the path
        // box.
        WriteFile(File(name), bytes);
        SetText(IDC_PATH, wxString::FromUTF8(File(name)));
        Click(IDC_PROGRAMMING);
    }

    // Waits until the simulator has recorded at least count transfers and the count-th one has
    // reached its closing. count starts at 1, since the check reads element count - 1.
    bool WaitForPrograms(size_t count) const
    {
        return PumpUntil([&] {
            auto programs = m_simulator->Programs();
            return programs.size() >= count && programs[count - 1].bClosed;
        });
    }

    // Find, Send, the port list and the speed box are expected to be enabled or disabled together.
    // The result is Find's state, and any mismatch is recorded as a failure on the spot.
    bool LineControlsEnabled() const
    {
        bool find = Control<wxButton>(IDC_FIND)->IsEnabled();
        bool send = Control<wxButton>(IDC_SEND)->IsEnabled();
        bool port = Ports()->IsEnabled();
        bool speed = Speed()->IsEnabled();
        EXPECT_TRUE(find == send && send == port && port == speed) << "the four go together";
        return find;
    }

    // Returns the log lines written after the last MarkLog. The mark is first clamped to the
    // current length and stored back, so a log that has since dropped old lines gives an empty
    // slice instead of a start past the end.
    std::vector<std::string> LogAfterStartUp() const
    {
        std::vector<std::string> texts = LogTexts();
        m_startUpLines = std::min(m_startUpLines, texts.size());
        return {texts.begin() + static_cast<std::ptrdiff_t>(m_startUpLines), texts.end()};
    }

    // Call after setup and before the action under test, so later LogAfterStartUp calls see only
    // that action's lines.
    void MarkLog() const { m_startUpLines = LogTexts().size(); }

    // Mutable because the const helpers above both set it and clamp it.
    mutable size_t m_startUpLines = 0;
};

// Device 5 with 64-byte blocks that spends ms milliseconds verifying. With 0, the tests expect no
// "Please wait. Verify..." line.
devsim::DeviceConfig Verifying(uint32_t ms)
{
    devsim::DeviceConfig device = Device(5);
    device.nBlockSize = 64;
    device.nVerifyMs = ms;
    return device;
}

TEST_F(DialogProgrammingTest, AFileIsProgrammedWithItsLogLinesAndProgress)
{
    Open(Verifying(100));
    MarkLog();
    const Bytes file = MakeImage("main", 1000);
    Program("dev.evc", file);
    // This is checked straight after the click, before any event is pumped, so the line controls
    // are disabled as soon as the transfer starts.
    EXPECT_FALSE(LineControlsEnabled());
    ASSERT_TRUE(WaitForLog("Programming ok. 1000 bytes."));
    ASSERT_TRUE(WaitForPrograms(1));

    EXPECT_EQ(m_simulator->Programs()[0].Image(), file);
    EXPECT_EQ(m_simulator->Programs()[0].nAddress, 5);
    EXPECT_EQ(LogAfterStartUp(), (std::vector<std::string>{"Start programming: " + File("dev.evc"),
                                                           "Please wait. Verify...",
                                                           "Programming ok. 1000 bytes."}));
    // For these 1000 bytes the gauge's range is 50 and it ends full. With 3000 bytes in the
    // busy-window test it ends at 150, so its scale follows the file size.
    EXPECT_EQ(Control<wxGauge>(IDC_PROGRESS)->GetRange(), 50);
    EXPECT_EQ(Control<wxGauge>(IDC_PROGRESS)->GetValue(), 50);
    EXPECT_TRUE(PumpUntil([&] { return LineControlsEnabled(); }));
}

TEST_F(DialogProgrammingTest, APathContainingPsndIsSentAsASoundContainer)
{
    Open(Verifying(0));
    // A file whose name holds "psnd" goes out with 'p','s','n','d',0 in front of its own bytes.
    // The upper-case "C.PSND" is sent unchanged, so the match is case-sensitive.
    const Bytes container = {0x01, 0x00, 0x02, 0x00, 0x41, 0x42};
    const Bytes profile = MakeImage("main", 30);
    const struct {
        const char* name;
        Bytes file;
        Bytes image;
    } cases[] = {
        {"c.psnd.evc", container, {'p', 's', 'n', 'd', 0, 0x01, 0x00, 0x02, 0x00, 0x41, 0x42}},
        {"C.PSND", profile, profile},
    };
    // Transfers pile up in the simulator across the loop, so the n-th case's transfer sits at
    // index n - 1.
    size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Program(c.name, c.file);
        ASSERT_TRUE(WaitForPrograms(++count));
        EXPECT_EQ(m_simulator->Programs()[count - 1].Image(), c.image);
        ASSERT_TRUE(PumpUntil([&] { return LineControlsEnabled(); }));
    }
}

TEST_F(DialogProgrammingTest, TheTransferRunsWhileTheWindowIsBusy)
{
    Open(Verifying(0));
    MarkLog();
    Program("dev.evc", MakeImage("main", 3000));
    // The window's thread handles no events here: the reader must not wait for it.
    const auto end = std::chrono::steady_clock::now() + LIMIT;
    bool closed = false;
    // Sleeping keeps the window's event loop from running. Only the simulator is polled, every 5
    // ms, until the first transfer is closed or LIMIT passes.
    while (!closed && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(5ms);
        auto programs = m_simulator->Programs();
        closed = !programs.empty() && programs[0].bClosed;
    }
    ASSERT_TRUE(closed);
    // Log lines reach the window through its events, so none can have arrived yet. WaitForLog
    // below pumps them in.
    EXPECT_TRUE(LogAfterStartUp().empty()) << "nothing reached the window yet";

    ASSERT_TRUE(WaitForLog("Programming ok. 3000 bytes."));
    EXPECT_EQ(LogAfterStartUp(), (std::vector<std::string>{"Start programming: " + File("dev.evc"),
                                                           "Programming ok. 3000 bytes."}));
    // 3000 bytes end the gauge at 150, three times the 50 reached by the 1000-byte file.
    EXPECT_EQ(Control<wxGauge>(IDC_PROGRESS)->GetValue(), 150);
    EXPECT_TRUE(PumpUntil([&] { return LineControlsEnabled(); }));
}

TEST_F(DialogProgrammingTest, AnEmptyPathBoxDoesNothing)
{
    Open(Verifying(0));
    MarkLog();
    const size_t heard = m_simulator->Heard().size();
    SetText(IDC_PATH, "");
    Click(IDC_PROGRAMMING);
    // This gives any frame the click might have started time to reach the simulator. The heard
    // count must stay the same.
    Pump(700ms);
    EXPECT_EQ(m_simulator->Heard().size(), heard);
    EXPECT_TRUE(LogAfterStartUp().empty());
    EXPECT_TRUE(LineControlsEnabled());
}

TEST_F(DialogProgrammingTest, WhatIsNotARegularFileReadWholeIsNotSent)
{
    Open(Verifying(0));
    std::filesystem::create_directory(File("folder.evc"));
    // A named pipe exists and can be opened for reading, yet it is refused as not a regular file.
    ASSERT_EQ(mkfifo(File("pipe.evc").c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {File("missing.evc"), "No such file or directory"},
        {File("folder.evc"), "Is a directory"},
        {File("pipe.evc"), "not a regular file"},
    };
    const size_t heard = m_simulator->Heard().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        MarkLog();
        SetText(IDC_PATH, wxString::FromUTF8(c.path));
        Click(IDC_PROGRAMMING);
        // This is compared right after the click with no pumping, so the refusal is logged at
        // once, in two lines: the path, then the reason.
        EXPECT_EQ(LogAfterStartUp(),
                  (std::vector<std::string>{"Can't open: " + c.path, std::string("Reason: ") + c.reason}));
        EXPECT_TRUE(LineControlsEnabled());
    }
    Pump(100ms);
    // After all three refusals, no byte was sent on the line.
    EXPECT_EQ(m_simulator->Heard().size(), heard);
}

TEST_F(DialogProgrammingTest, ChangePutsTheChosenFileIntoThePathBox)
{
    Open(Verifying(0));
    SetText(IDC_PATH, wxString::FromUTF8(File("old.evc")));
    // An empty chosenFile makes the prompt act as cancelled, which leaves the path box as it was.
    m_pPrompts->chosenFile = "/home/u/new.psnd";
    Click(IDC_CHANGE);
    EXPECT_EQ(Text(IDC_PATH), "/home/u/new.psnd");
    m_pPrompts->chosenFile = "";
    Click(IDC_CHANGE);
    EXPECT_EQ(Text(IDC_PATH), "/home/u/new.psnd") << "cancelled";
    // The first prompt opens in the folder of the old path, which is File("") with its last part
    // dropped. The second prompt, made while the box holds the chosen path, gets an empty folder.
    EXPECT_EQ(m_pPrompts->askedFolders,
              (std::vector<wxString>{wxString::FromUTF8(File("")).BeforeLast('/'), ""}));
}

TEST_F(DialogProgrammingTest, TheLineIsLeftAloneWhileATransferRuns)
{
    // 2000 bytes give the device 1500 ms to verify.
    Open(Verifying(1000));
    Speed()->SetValue("9600");
    // The speed is taken when the box loses focus. This event is built once and sent again during
    // the transfer.
    wxFocusEvent leave(wxEVT_KILL_FOCUS, IDC_SPEED);
    Speed()->GetEventHandler()->ProcessEvent(leave);
    ASSERT_EQ(m_simulator->LineSpeed(), 9600u);
    // Waits past the start-up search's guard, as the port tests do, so the Find click below is not
    // held off by that guard.
    Pump(1100ms);

    Program("slow.evc", MakeImage("main", 2000));
    ASSERT_TRUE(WaitForLog("Please wait. Verify..."));
    // The device's request raised the line to 115200 for the transfer. Once the transfer ends, the
    // line is expected back at the 9600 chosen above.
    ASSERT_EQ(m_simulator->LineSpeed(), 115200u) << "the device asked for the fast line";
    EXPECT_FALSE(LineControlsEnabled());

    // Events that reach the handlers all the same change nothing.
    const size_t heard = m_simulator->Heard().size();
    Click(IDC_FIND);
    SetText(IDC_MESSAGE, "Hi");
    Click(IDC_SEND);
    Speed()->SetValue("4800");
    Speed()->GetEventHandler()->ProcessEvent(leave);
    // This port choice is dropped too: after the transfer, neither settings file exists.
    ChoosePort(1);
    Pump(100ms);
    EXPECT_EQ(m_simulator->Heard().size(), heard);
    EXPECT_EQ(m_simulator->LineSpeed(), 115200u);

    ASSERT_TRUE(WaitForLog("Programming ok. 2000 bytes."));
    EXPECT_TRUE(PumpUntil([&] { return LineControlsEnabled(); }));
    EXPECT_EQ(m_simulator->LineSpeed(), 9600u);
    EXPECT_FALSE(std::filesystem::exists(File("kestova.ini"))) << "the port choice was ignored";
    EXPECT_FALSE(std::filesystem::exists(UserSettingsPath())) << "the port choice was ignored";
}

// A file handed over by a later start fills the path box and programs nothing; during a
// transfer it waits for the transfer's end, which it does not disturb.
TEST_F(DialogProgrammingTest, AHandedFileWaitsForTheRunningTransferAndStartsNothing)
{
    Open(Verifying(1000));
    Pump(1100ms);
    const size_t heard = m_simulator->Heard().size();
    // A handed file only fills the path box and writes a log line. Nothing goes on the line, as
    // the unchanged heard count shows.
    m_pDialog->TakeHandedFile(File("first.evc"));
    EXPECT_EQ(Text(IDC_PATH), File("first.evc"));
    EXPECT_TRUE(LogHas("File to program: " + File("first.evc")));
    Pump(200ms);
    EXPECT_EQ(m_simulator->Heard().size(), heard) << "nothing is programmed by itself";

    const Bytes image = MakeImage("main", 2000);
    Program("slow.evc", image);
    ASSERT_TRUE(WaitForLog("Please wait. Verify..."));
    // A file handed over mid-transfer is held back. The box keeps the file being sent, and the log
    // says when the new file will take its place.
    m_pDialog->TakeHandedFile(File("next.evc"));
    EXPECT_EQ(Text(IDC_PATH), File("slow.evc")) << "the path box shows the file being sent";
    EXPECT_TRUE(LogHas("Next file to program: " + File("next.evc") + " (in the path box when this transfer ends)"));

    ASSERT_TRUE(WaitForLog("Programming ok. 2000 bytes."));
    ASSERT_TRUE(WaitForPrograms(1));
    EXPECT_EQ(m_simulator->Programs()[0].Image(), image);
    // After the transfer ends, the held path replaces the box's text and is logged as the last
    // line. No second transfer starts.
    EXPECT_TRUE(PumpUntil([&] { return Text(IDC_PATH) == File("next.evc"); }));
    EXPECT_EQ(LogTexts().back(), "File to program: " + File("next.evc"));
    Pump(300ms);
    EXPECT_EQ(m_simulator->Programs().size(), 1u) << "nothing is programmed by itself";
}

TEST_F(DialogProgrammingTest, AFailedTransferGivesTheControlsBack)
{
    devsim::DeviceConfig device = Verifying(0);
    // The device stops answering after block 2, which the log reports as "Device not programming".
    // The controls must still come back.
    device.nFault = devsim::FAULT_STOP_AFTER;
    device.nFaultBlock = 2;
    Open(device);
    Program("dev.evc", MakeImage("main", 1000));
    ASSERT_TRUE(WaitForLog("Device not programming"));
    EXPECT_TRUE(PumpUntil([&] { return LineControlsEnabled(); }));
}

TEST_F(DialogProgrammingTest, ClosingDuringATransferReleasesThePort)
{
    // A 3000 ms verify keeps the transfer running when the window closes.
    Open(Verifying(3000));
    Program("dev.evc", MakeImage("main", 2000));
    ASSERT_TRUE(WaitForLog("Please wait. Verify..."));
    CloseDialog();

    // A fresh channel opening COM 1's path is taken as proof that closing the window let the port
    // go.
    kestova::CSerialChannel channel;
    EXPECT_TRUE(channel.OpenPort(File("ttyS0"), nullptr, true, true, 9600)) << channel.OpenErrorText();
}

TEST_F(DialogProgrammingTest, TheLogKeepsItsLatestLines)
{
    Open(Verifying(0));
    const size_t kept = CProgrammerDialog::LOG_LINES_KEPT;
    for (size_t i = 0; i < kept + 10; ++i)
        m_pDialog->AppendLog(wxString::Format("line %zu", i));
    const std::vector<std::string> texts = LogTexts();
    ASSERT_EQ(texts.size(), kept);
    EXPECT_EQ(texts.front(), "line 10");
    EXPECT_EQ(texts.back(), "line " + std::to_string(kept + 9));
}

}  // namespace
