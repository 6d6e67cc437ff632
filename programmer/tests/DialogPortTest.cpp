// The programmer window's port list: where the choice is kept, "Other port...", adapters
// read again when the list opens, and a remembered port that is not there at start-up.

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtk/gtk.h>
#include <wx/uiaction.h>

#include "DialogFixture.h"
#include "programmer/PortSetting.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

Bytes WithPath(Bytes index, const std::string& path)
{
    index.insert(index.end(), path.begin(), path.end());
    return index;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DialogPortTest : public ProgrammerDialogTest {
protected:
    std::vector<wxString> Labels() const
    {
        std::vector<wxString> labels;
        for (unsigned int i = 0; i < Ports()->GetCount(); ++i)
            labels.push_back(Ports()->GetString(i));
        return labels;
    }
    int OtherPortEntry() const { return static_cast<int>(Ports()->GetCount()) - 1; }
};

// The choice follows the user from folder to folder; a folder with a kestova.ini of its own
// pins its port, and that file is the one read and written there.
TEST_F(DialogPortTest, TheChoiceIsTheUsersUnlessTheCurrentFolderHasAFile)
{
    StartSimulator({Device(5)});
    for (int com : {1, 3, 11})
        LinkCom(com);
    OpenDialog();
    Pump(1100ms);
    ChoosePort(10);
    EXPECT_EQ(UserSettingsFile(), (Bytes{0x0D, 0x0A, 0, 0, 0}));
    CloseDialog();

    std::filesystem::create_directory(File("site"));
    std::filesystem::current_path(File("site"));
    OpenDialog();
    EXPECT_EQ(Ports()->GetSelection(), 10) << "another folder, the same port";
    CloseDialog();

    WriteFile(File("site/kestova.ini"), {0x02, 0, 0, 0});
    OpenDialog();
    EXPECT_EQ(Ports()->GetSelection(), 2) << "the folder's own file";
    Pump(1100ms);
    ChoosePort(0);
    EXPECT_EQ(ReadFile(File("site/kestova.ini")), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(UserSettingsFile(), (Bytes{0x0D, 0x0A, 0, 0, 0})) << "the user's file is left alone";
    EXPECT_TRUE(m_pPrompts->messages.empty());
}

// "Other port..." asks for a path, lists it before itself, opens and remembers it; cancelled,
// the choice stays as it was. The next start lists the remembered path again.
TEST_F(DialogPortTest, OtherPortAsksForAPathThenListsOpensAndRemembersIt)
{
    StartSimulator({Device(5, "Lamp")});
    LinkCom(1);
    OpenDialog();
    ASSERT_TRUE(PumpUntil([&] { return Devices()->GetCount() == 1; }));
    EXPECT_EQ(Labels().back(), "Other port...");

    Pump(1100ms);
    ChoosePort(OtherPortEntry());
    EXPECT_EQ(m_pPrompts->portPathsAsked, 1);
    EXPECT_EQ(Ports()->GetSelection(), 0) << "cancelled: COM 1 stays chosen";
    EXPECT_FALSE(std::filesystem::exists(UserSettingsPath()));

    const std::string pty = m_simulator->PortPath();
    m_pPrompts->portPath = wxString::FromUTF8(pty);
    const size_t finds = FindsHeard();
    ChoosePort(OtherPortEntry());
    ASSERT_EQ(Ports()->GetCount(), 257u);
    EXPECT_EQ(Ports()->GetString(255), wxString::FromUTF8(pty));
    EXPECT_EQ(Ports()->GetString(256), "Other port...");
    EXPECT_EQ(Ports()->GetSelection(), 255);
    EXPECT_EQ(UserSettingsFile(), WithPath({0xFF, 0, 0, 0}, pty));
    EXPECT_TRUE(WaitForFinds(finds + 1)) << "the port is open and searched";
    EXPECT_TRUE(m_pPrompts->messages.empty());
    CloseDialog();

    OpenDialog();
    EXPECT_EQ(Ports()->GetSelection(), 255);
    EXPECT_EQ(Ports()->GetString(255), wxString::FromUTF8(pty));
    EXPECT_TRUE(PumpUntil([&] { return Devices()->GetCount() == 1; }));
}

// A remembered path that is not there at start-up stays listed and chosen, named in the log
// with its reason and without a message box; the next Find tries it again.
TEST_F(DialogPortTest, ARememberedPortThatIsNotThereIsTriedAgainByFind)
{
    StartSimulator({Device(5, "Lamp")});
    const std::string link = File("link/port");
    std::filesystem::create_directories(std::filesystem::path(UserSettingsPath()).parent_path());
    WriteFile(UserSettingsPath(), WithPath({0xFF, 0, 0, 0}, link));
    OpenDialog();
    EXPECT_EQ(Ports()->GetSelection(), 255);
    EXPECT_EQ(Ports()->GetString(255), wxString::FromUTF8(link));
    EXPECT_TRUE(m_pPrompts->messages.empty());
    EXPECT_TRUE(LogHas("Com port opening ERROR: " + link + ": No such file or directory"));
    EXPECT_EQ(UserSettingsFile(), WithPath({0xFF, 0, 0, 0}, link)) << "still remembered";

    std::filesystem::create_directories(File("link"));
    std::filesystem::create_symlink(m_simulator->PortPath(), link);
    Pump(1100ms);  // past the start-up search's guard
    Click(IDC_FIND);
    EXPECT_TRUE(LogHas("Opening the port again: " + link));
    EXPECT_TRUE(PumpUntil([&] { return Devices()->GetCount() == 1; }));
    EXPECT_TRUE(m_pPrompts->messages.empty());
}

// Adapters plugged in or pulled out after start-up show when the list next opens: here by a
// real click on the list, and the chosen entry stays chosen.
TEST_F(DialogPortTest, TheListReadsTheAdaptersAgainWhenItOpens)
{
    StartSimulator({Device(5)});
    LinkCom(1);
    const std::string usb = LinkDevice("ttyUSB0");
    OpenDialog();
    m_pDialog->Raise();
    Pump(1100ms);
    ChoosePort(255);
    ASSERT_EQ(Ports()->GetCount(), 257u);
    ASSERT_EQ(Ports()->GetString(255), wxString::FromUTF8(usb));

    const std::string acm = LinkDevice("ttyACM1");
    wxUIActionSimulator simulator;
    const wxRect area = Ports()->GetScreenRect();
    simulator.MouseMove(area.GetLeft() + area.GetWidth() / 2, area.GetTop() + area.GetHeight() / 2);
    simulator.MouseClick();
    GtkComboBox* combo = GTK_COMBO_BOX(Ports()->GetHandle());
    const auto shown = [combo] {
        gboolean popup = FALSE;
        g_object_get(combo, "popup-shown", &popup, nullptr);
        return popup == TRUE;
    };
    EXPECT_TRUE(PumpUntil(shown));
    EXPECT_TRUE(PumpUntil([&] { return Ports()->GetCount() == 258; }));
    gtk_combo_box_popdown(combo);
    PumpUntil([&] { return !shown(); });
    EXPECT_EQ(Ports()->GetString(256), wxString::FromUTF8(acm));
    EXPECT_EQ(Ports()->GetString(257), "Other port...");
    EXPECT_EQ(Ports()->GetSelection(), 255) << "the chosen adapter stays chosen";

    // Pulled out while chosen: it stays listed and chosen; the other one goes.
    std::filesystem::remove(usb);
    std::filesystem::remove(acm);
    gtk_combo_box_popup(combo);
    EXPECT_TRUE(PumpUntil([&] { return Ports()->GetCount() == 257; }));
    gtk_combo_box_popdown(combo);
    PumpUntil([&] { return !shown(); });
    EXPECT_EQ(Ports()->GetString(255), wxString::FromUTF8(usb));
    EXPECT_EQ(Ports()->GetSelection(), 255);
    EXPECT_TRUE(m_pPrompts->messages.empty());
}

}  // namespace
