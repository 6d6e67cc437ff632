// The programmer window: its controls, start-up, the remembered port and port choice.

#include <filesystem>

#include <wx/stattext.h>

#include "DialogFixture.h"
#include "programmer/PortSetting.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a settings file image: the four index bytes followed by the port path, with no
// terminator.
Bytes WithPath(Bytes index, const std::string& path)
{
    index.insert(index.end(), path.begin(), path.end());
    return index;
}

TEST_F(ProgrammerDialogTest, ControlsCarryTheirIdsLabelsAndStartingValues)
{
    StartSimulator({Device(5)});
    LinkCom(1);
    // Only the path differs from the default setup. It contains a space, and it must appear in the
    // path box exactly as given.
    ProgrammerSetup setup = Setup();
    setup.strPath = "/home/u/My files/dev.evc";
    OpenDialog(setup);

    EXPECT_EQ(m_pDialog->GetTitle(), "DE-Davozuvova");
    const struct {
        int id;
        const char* label;
    } buttons[] = {
        {IDC_PROGRAMMING, "Programming"}, {IDC_FIND, "Find"},  {IDC_CHANGE, "Change"},
        {IDC_SEND, "Send"},               {wxID_ABOUT, "About kestova..."},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.label);
        ASSERT_NE(Control<wxButton>(b.id), nullptr);
        EXPECT_EQ(Control<wxButton>(b.id)->GetLabel(), b.label);
    }
    for (int id : {IDC_LOG, IDC_PATH, IDC_ADDRESS, IDC_MESSAGE})
        EXPECT_NE(Control<wxTextCtrl>(id), nullptr) << id;
    EXPECT_TRUE(Control<wxTextCtrl>(IDC_LOG)->IsMultiLine());
    EXPECT_FALSE(Control<wxTextCtrl>(IDC_LOG)->IsEditable());
    ASSERT_NE(Ports(), nullptr);
    ASSERT_NE(Devices(), nullptr);
    // The device list sorts its entries.
    EXPECT_TRUE(Devices()->HasFlag(wxLB_SORT));
    ASSERT_NE(Speed(), nullptr);
    EXPECT_NE(Control<wxGauge>(IDC_PROGRESS), nullptr);

    std::vector<wxString> labels;
    for (wxWindow* child : m_pDialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            labels.push_back(text->GetLabel());
    EXPECT_EQ(labels, (std::vector<wxString>{"Profile dir:", "Adress:", "Message:"}));

    // Entry i reads "COM i+1", and a COM entry is listed whether or not its device exists. 255 of
    // them plus "Other port..." make 256.
    ASSERT_EQ(Ports()->GetCount(), 256u) << "no serial devices in the test's folder";
    EXPECT_EQ(Ports()->GetString(0), "COM 1");
    EXPECT_EQ(Ports()->GetString(10), "COM 11");
    EXPECT_EQ(Ports()->GetString(254), "COM 255");
    EXPECT_EQ(Ports()->GetString(255), "Other port...");
    std::vector<wxString> speeds;
    for (unsigned int i = 0; i < Speed()->GetCount(); ++i)
        speeds.push_back(Speed()->GetString(i));
    // Speeds are listed fastest first, and the box starts at the first of them.
    EXPECT_EQ(speeds, (std::vector<wxString>{"115200", "57600", "38400", "19200", "9600", "4800", "2400",
                                             "1200", "600", "300", "110"}));
    EXPECT_EQ(Speed()->GetValue(), "115200");
    EXPECT_EQ(Text(IDC_ADDRESS), "0");
    EXPECT_EQ(Text(IDC_PATH), "/home/u/My files/dev.evc");

    // About goes to the fixture's prompt object, which counts it instead of showing a box.
    Click(wxID_ABOUT);
    EXPECT_EQ(m_pPrompts->aboutShown, 1);
}

TEST_F(ProgrammerDialogTest, StartWithoutSettingsOpensCom1AndSearchesOnce)
{
    StartSimulator({Device(5, "Lamp")});
    LinkCom(1);
    OpenDialog();
    ASSERT_TRUE(PumpUntil([&] { return Devices()->GetCount() == 1; }));

    // Exactly one search runs at start-up, at 115200, the speed box's starting value.
    EXPECT_TRUE(WaitForFinds(1));
    EXPECT_EQ(Ports()->GetSelection(), 0);
    EXPECT_EQ(Devices()->GetString(0), "Lamp");
    // Start-up writes no file, neither the current folder's nor the user's.
    EXPECT_FALSE(std::filesystem::exists(File(kestova::PORT_SETTING_FILE)));
    EXPECT_FALSE(std::filesystem::exists(UserSettingsPath()));
    EXPECT_TRUE(m_pPrompts->messages.empty());
    EXPECT_EQ(m_simulator->LineSpeed(), 115200u);
}

TEST_F(ProgrammerDialogTest, StartWithoutSettingsOnlyLogsThatCom1CannotBeOpened)
{
    // With no simulator started, COM 1's path does not exist. COM 1 stays selected and the failure
    // is only logged, with no message box.
    OpenDialog();
    EXPECT_EQ(Ports()->GetSelection(), 0);
    EXPECT_TRUE(m_pPrompts->messages.empty());
    EXPECT_TRUE(LogHas("Com port opening ERROR: " + File("ttyS0") + ": No such file or directory"));
    EXPECT_FALSE(std::filesystem::exists(File(kestova::PORT_SETTING_FILE)));
}

TEST_F(ProgrammerDialogTest, StartWithSettingsOpensTheRememberedPort)
{
    StartSimulator({Device(5)});
    for (int com : {1, 3, 11, 27})
        LinkCom(com);
    const std::string usb = LinkDevice("ttyUSB0");
    const std::string gone = File("dev/ttyUSB7");
    const struct {
        const char* name;
        Bytes file;
        int entry;            // -1: none
        Bytes fileAfter;      // what start-up leaves in the file
        bool opened;
    } cases[] = {
        {"COM 3 in four bytes", {0x02, 0, 0, 0}, 2, {0x02, 0, 0, 0}, true},
        {"COM 11 as 0D 0A 00 00 00", {0x0D, 0x0A, 0, 0, 0}, 10, {0x0D, 0x0A, 0, 0, 0}, true},
        {"COM 27: 1A is data, not the end of the file", {0x1A, 0, 0, 0}, 26, {0x1A, 0, 0, 0}, true},
        {"fewer than four bytes: COM 1", {0x05}, 0, {0, 0, 0, 0}, true},
        {"a device path after the index 255", WithPath({0xFF, 0, 0, 0}, usb), 255,
         WithPath({0xFF, 0, 0, 0}, usb), true},
        {"an index beyond COM 255 selects nothing", {0x2C, 0x01, 0, 0}, -1, {0x2C, 0x01, 0, 0}, false},
        {"the highest index selects nothing", {0xFF, 0xFF, 0xFF, 0xFF}, -1, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"a device that is gone stays listed and chosen", WithPath({0xFF, 0, 0, 0}, gone), 256,
         WithPath({0xFF, 0, 0, 0}, gone), false},
    };
    // The four bytes are an index, low byte first, with entry n meaning COM n+1. So 0x02 gives
    // entry 2 (COM 3) and 0x1A gives 26 (COM 27). 0x2C 0x01 is 300, past the 255 COM entries, so
    // it selects nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(File(kestova::PORT_SETTING_FILE), c.file);
        const size_t findsBefore = FindsHeard();
        OpenDialog();

        EXPECT_EQ(Ports()->GetSelection(), c.entry);
        // Start-up leaves each file as it found it, except the file shorter than four bytes, which
        // becomes four zero bytes (COM 1).
        EXPECT_EQ(SettingsFile(), c.fileAfter);
        EXPECT_FALSE(std::filesystem::exists(UserSettingsPath())) << "the current folder's file is used";
        if (c.opened) {
            EXPECT_TRUE(WaitForFinds(findsBefore + 1));
            EXPECT_TRUE(m_pPrompts->messages.empty());
        } else if (c.entry >= 0) {
            // In both failing branches no port is open, so no new Find is heard.
            EXPECT_TRUE(WaitForFinds(findsBefore)) << "no port is open";
            EXPECT_EQ(Ports()->GetString(static_cast<unsigned int>(c.entry)), gone);
            EXPECT_TRUE(m_pPrompts->messages.empty()) << "start-up only logs it";
            EXPECT_TRUE(LogHas("Com port opening ERROR: " + gone + ": No such file or directory"));
        } else {
            EXPECT_TRUE(WaitForFinds(findsBefore)) << "no port is open";
            EXPECT_EQ(m_pPrompts->messages, std::vector<wxString>{"Com port opening ERROR"});
        }
        CloseDialog();
    }
}

TEST_F(ProgrammerDialogTest, AChosenPortIsWrittenAndOpenedAgainAtTheNextStart)
{
    StartSimulator({Device(5)});
    for (int com : {1, 11, 27})
        LinkCom(com);
    const std::string usb = LinkDevice("ttyUSB0");
    LinkDevice("ttyACM0");
    const struct {
        const char* name;
        int entry;
        Bytes file;
    } cases[] = {
        {"COM 11", 10, {0x0D, 0x0A, 0, 0, 0}},
        {"COM 27", 26, {0x1A, 0, 0, 0}},
        {"a USB device", 255, WithPath({0xFF, 0, 0, 0}, usb)},
        {"COM 1", 0, {0, 0, 0, 0}},
    };
    OpenDialog();
    // The two device links add their paths after COM 255. The 255 COM entries, the two paths and
    // "Other port..." make 258.
    ASSERT_EQ(Ports()->GetCount(), 258u);
    EXPECT_EQ(Ports()->GetString(255), usb);
    EXPECT_EQ(Ports()->GetString(256), File("dev/ttyACM0"));
    EXPECT_EQ(Ports()->GetString(257), "Other port...");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pump(std::chrono::milliseconds(1100));  // past the last search's guard
        size_t finds = FindsHeard();
        ChoosePort(c.entry);
        // With no settings file in the current folder, the choice goes to the user's file, and the
        // current folder gets none.
        EXPECT_EQ(UserSettingsFile(), c.file) << "kept for the user, whatever the current folder";
        EXPECT_FALSE(std::filesystem::exists(File(kestova::PORT_SETTING_FILE)));
        EXPECT_TRUE(WaitForFinds(finds + 1)) << "the new port is open and searched";

        CloseDialog();
        finds = FindsHeard();
        // Reopening reads the written choice back: the same entry is selected and searched once
        // more.
        OpenDialog();
        EXPECT_EQ(Ports()->GetSelection(), c.entry);
        EXPECT_TRUE(WaitForFinds(finds + 1));
        EXPECT_TRUE(m_pPrompts->messages.empty());
    }
}

TEST_F(ProgrammerDialogTest, APortThatCannotBeOpenedIsReported)
{
    StartSimulator({Device(5)});
    LinkCom(1);
    OpenDialog();
    // Entry 4 is COM 5, whose path File("ttyS4") was never linked. When a user's choice fails to
    // open, the message box appears, unlike the same failure at start-up.
    ChoosePort(4);
    EXPECT_EQ(m_pPrompts->messages, std::vector<wxString>{"Com port opening ERROR"});
    EXPECT_TRUE(LogHas("Com port opening ERROR: " + File("ttyS4") + ": No such file or directory"));
    EXPECT_EQ(UserSettingsFile(), (Bytes{4, 0, 0, 0})) << "the choice is remembered all the same";
}

TEST_F(ProgrammerDialogTest, APortOnTheCommandLineIsUsedForThisRunOnly)
{
    StartSimulator({Device(5)});
    LinkCom(1);
    WriteFile(File(kestova::PORT_SETTING_FILE), {0x02, 0, 0, 0});
    const struct {
        const char* name;
        std::string port;
        int entry;
        unsigned int count;
    } cases[] = {
        {"a port that is not listed is added after the others", m_simulator->PortPath(), 255, 257},
        {"a listed port is selected", File("ttyS0"), 0, 256},
    };
    // A port given on the command line overrides the remembered COM 3 for this run. A path not in
    // the list is added at entry 255, before "Other port...". A listed path is selected where it
    // is. Either way the settings file keeps its four bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgrammerSetup setup = Setup();
        setup.port = c.port;
        const size_t finds = FindsHeard();
        OpenDialog(setup);
        EXPECT_EQ(Ports()->GetCount(), c.count);
        EXPECT_EQ(Ports()->GetSelection(), c.entry);
        EXPECT_TRUE(WaitForFinds(finds + 1));
        EXPECT_TRUE(m_pPrompts->messages.empty());
        EXPECT_EQ(SettingsFile(), (Bytes{0x02, 0, 0, 0}));
        CloseDialog();
    }
}

TEST_F(ProgrammerDialogTest, ASettingsFileThatCannotBeWrittenKeepsThePortOpen)
{
    StartSimulator({Device(5)});
    LinkCom(1);
    LinkCom(2);
    OpenDialog();
    // A directory is put where the current folder's settings file would be. Choosing a port then
    // tries to write there and fails, which is logged, yet the port still opens and is searched
    // with no message box.
    std::filesystem::create_directory(File(kestova::PORT_SETTING_FILE));
    Pump(std::chrono::milliseconds(1100));
    const size_t finds = FindsHeard();
    ChoosePort(1);
    EXPECT_TRUE(WaitForFinds(finds + 1));
    EXPECT_TRUE(m_pPrompts->messages.empty());
    EXPECT_TRUE(LogHas("The port choice is not remembered: kestova.ini: Is a directory"));
}

}  // namespace
