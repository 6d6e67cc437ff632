// The programmer window on the line: Find and its guard, the device list, the address,
// the line speed and Send.

#include <algorithm>

#include "DialogFixture.h"
#include "programmer/Frame.h"

namespace {

using namespace std::chrono_literals;

// A window open on COM 1 with the simulator behind it.
class DialogLineTest : public ProgrammerDialogTest {
protected:
    // The simulator starts first, COM 1 is linked to its pty, and only then does the dialog open,
    // so its start-up search reaches the simulator.
    void Open(std::vector<devsim::DeviceConfig> devices)
    {
        StartSimulator(std::move(devices));
        LinkCom(1);
        OpenDialog();
    }

    std::vector<wxString> DeviceNames() const
    {
        std::vector<wxString> names;
        for (unsigned int i = 0; i < Devices()->GetCount(); ++i)
            names.push_back(Devices()->GetString(i));
        return names;
    }

    // Gives the speed box the focus, then takes it away again.
    void LeaveSpeedBox() const
    {
        Speed()->SetFocus();
        // Focus is waited for because it moves only once the window system has handled it. Moving
        // it to the message box and pumping lets the speed box's loss of focus be handled.
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == Speed(); }, 2s));
        Control<wxTextCtrl>(IDC_MESSAGE)->SetFocus();
        Pump(50ms);
    }
};

TEST_F(DialogLineTest, FindPressesWithinASecondSendOneSearch)
{
    Open({Device(5)});
    ASSERT_TRUE(WaitForFinds(1)) << "start-up searches once";
    // 1100 ms takes the test past the one-second guard after the start-up search.
    Pump(1100ms);

    Click(IDC_FIND);
    Pump(500ms);
    Click(IDC_FIND);
    // The second press comes 500 ms after the first, inside the guard, so only two searches are
    // heard.
    EXPECT_TRUE(WaitForFinds(2)) << "the second press fell within the guard";

    // The second press restarted the guard: 700 ms after it is still too early.
    Pump(700ms);
    // This press comes 700 ms after the second one, 1200 ms after the first. It is still ignored,
    // which shows the guard counts from the last press.
    Click(IDC_FIND);
    EXPECT_TRUE(WaitForFinds(2));
    Pump(1100ms);
    Click(IDC_FIND);
    EXPECT_TRUE(WaitForFinds(3)) << "a press more than a second after the last one searches again";
}

TEST_F(DialogLineTest, EachListedDeviceCarriesItsOwnAddress)
{
    Open({Device(5, "Zeta"), Device(7, "Alpha"), Device(200, "Mid")});
    ASSERT_TRUE(PumpUntil([&] { return Devices()->GetCount() == 3; }));
    // The list is sorted by name, not by address or order of answer.
    EXPECT_EQ(DeviceNames(), (std::vector<wxString>{"Alpha", "Mid", "Zeta"}));

    const struct {
        int entry;
        const char* address;
    } cases[] = {{0, "7"}, {2, "5"}, {1, "200"}};
    for (const auto& c : cases) {
        ChooseDevice(c.entry);
        EXPECT_EQ(Text(IDC_ADDRESS), c.address) << DeviceNames()[static_cast<size_t>(c.entry)];
    }

    // Send goes to the chosen device.
    SetText(IDC_MESSAGE, "Hi");
    Click(IDC_SEND);
    EXPECT_TRUE(PumpUntil([&] { return Heard(ProgrammerFrame({kestova::MSG_TEXT, 'H', 'i', 0}, 200)); }));

    // A new search empties the list and the address.
    Pump(1100ms);
    Click(IDC_FIND);
    // Checked without pumping: the address resets to "0" as soon as Find is pressed, and the list
    // refills afterwards.
    EXPECT_EQ(Text(IDC_ADDRESS), "0");
    EXPECT_TRUE(PumpUntil([&] { return Devices()->GetCount() == 3; }));
}

TEST_F(DialogLineTest, SendUsesTheLowEightBitsOfTheAddress)
{
    Open({Device(5), Device(44)});
    const struct {
        const char* address;
        uint8_t destination;
    } cases[] = {
        {"5", 5}, {"300", 44}, {"  300", 44}, {"44 devices", 44}, {"no number", 0}, {"-3", 0}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        SetText(IDC_ADDRESS, c.address);
        const std::string text = std::string("to ") + c.address;
        SetText(IDC_MESSAGE, wxString::FromUTF8(text));
        Click(IDC_SEND);
        // The zero-filled vector is two bytes longer than the text: MSG_TEXT, the text, and a
        // trailing 0.
        std::vector<uint8_t> payload(text.size() + 2, 0);
        payload[0] = kestova::MSG_TEXT;
        std::copy(text.begin(), text.end(), payload.begin() + 1);
        EXPECT_TRUE(PumpUntil([&] { return Heard(ProgrammerFrame(payload, c.destination)); }, 2s));
    }
}

TEST_F(DialogLineTest, SendWritesTheMessageFrame)
{
    Open({Device(5)});
    SetText(IDC_ADDRESS, "5");
    SetText(IDC_MESSAGE, "Hi");
    Click(IDC_SEND);
    // Pins down the whole frame on the line, not just the payload checked by the other tests.
    const std::vector<uint8_t> expected = {0x02, 0x5A, 0x72, 0x02, 0x05, 0xFF, 0x04,
                                           0x20, 0x48, 0x69, 0x00, 0x20, 0xDE};
    EXPECT_TRUE(PumpUntil([&] { return Heard(expected); }));
}

TEST_F(DialogLineTest, ATypedSpeedTakesEffectWhenTheBoxLosesTheFocus)
{
    Open({Device(5)});
    ASSERT_EQ(m_simulator->LineSpeed(), 115200u);
    // Passing the guard lets the search triggered by the speed change be heard, rather than
    // dropped.
    Pump(1100ms);

    Speed()->SetFocus();
    Speed()->SetValue("9600");
    Pump(100ms);
    // Typing alone sends no search either: the count is still the start-up one.
    EXPECT_EQ(m_simulator->LineSpeed(), 115200u) << "typing alone changes nothing";
    EXPECT_TRUE(WaitForFinds(1));

    LeaveSpeedBox();
    EXPECT_EQ(m_simulator->LineSpeed(), 9600u);
    EXPECT_TRUE(WaitForFinds(2)) << "a speed change searches";
}

TEST_F(DialogLineTest, ASpeedTheLineCannotTakeKeepsThePreviousOne)
{
    Open({Device(5)});
    Speed()->SetValue("19200");
    LeaveSpeedBox();
    ASSERT_EQ(m_simulator->LineSpeed(), 19200u);

    // Each rejected text leaves the line at 19200, restores "19200" in the box, and logs the text
    // that was refused.
    for (const char* text : {"fast", "0", "-9600", "12345", "99999999999", ""}) {
        SCOPED_TRACE(text);
        Speed()->SetValue(text);
        LeaveSpeedBox();
        EXPECT_EQ(m_simulator->LineSpeed(), 19200u);
        EXPECT_EQ(Speed()->GetValue(), "19200");
        EXPECT_TRUE(LogHas(std::string("The line cannot run at \"") + text + "\"; the speed stays 19200."));
    }

    // A leading number is read as the speed, as "%d" reads it.
    Speed()->SetValue(" 4800 baud");
    LeaveSpeedBox();
    EXPECT_EQ(m_simulator->LineSpeed(), 4800u);
}

TEST_F(DialogLineTest, ASpeedChosenFromTheListTakesEffectAtOnce)
{
    Open({Device(5)});
    // SetSelection sends no event, so the combo box event is sent by hand. The speed changes at
    // once, with no change of focus.
    Speed()->SetSelection(4);
    wxCommandEvent event(wxEVT_COMBOBOX, IDC_SPEED);
    event.SetInt(4);
    event.SetEventObject(Speed());
    Speed()->GetEventHandler()->ProcessEvent(event);
    EXPECT_EQ(m_simulator->LineSpeed(), 9600u);
}

}  // namespace
