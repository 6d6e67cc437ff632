/*
 * A test fixture that runs each dialog test in its own temporary folder, made the current one in
 * SetUp and left in TearDown. It starts the device simulator and links its pty under COM names or
 * in the dev folder, so StartSimulator must come before LinkCom or LinkDevice. It then opens the
 * dialog with scripted prompts. Tests drive controls by sending their command events, pump wx
 * events until a condition holds, and read back the time-stamped log and the bytes the simulator
 * heard. TearDown closes the dialog before stopping the simulator.
 */
#include "DialogFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include <unistd.h>
#include <wx/app.h>

#include "programmer/Frame.h"
#include "programmer/PortSetting.h"

void ProgrammerDialogTest::SetUp()
{
    m_strOldFolder = std::filesystem::current_path().string();
    // File("") names the folder itself, which becomes the current folder, so relative settings
    // files land inside it.
    std::filesystem::current_path(File(""));
    std::filesystem::create_directory(File("dev"));
}

void ProgrammerDialogTest::TearDown()
{
    CloseDialog();
    // The simulator is stopped only if the test started one. The old folder is restored last,
    // after the dialog is gone.
    if (m_simulator)
        m_simulator->Stop();
    std::filesystem::current_path(m_strOldFolder);
}

void ProgrammerDialogTest::StartSimulator(std::vector<devsim::DeviceConfig> devices)
{
    devsim::SimulatorOptions options;
    options.devices = std::move(devices);
    // A lifetime of 60 s for the simulator is set in its options.
    options.lifetime = std::chrono::seconds(60);
    m_simulator = std::make_unique<devsim::CDeviceSimulator>(options);
    std::string error;
    ASSERT_TRUE(m_simulator->Start(error)) << error;
}

void ProgrammerDialogTest::LinkCom(int number) const
{
    // COM numbers start at 1 while names start at 0: COM 1 becomes FOLDER/ttyS0, matching
    // strComPrefix in Setup.
    std::filesystem::create_symlink(m_simulator->PortPath(), File("ttyS" + std::to_string(number - 1)));
}

std::string ProgrammerDialogTest::LinkDevice(const std::string& name) const
{
    std::string path = File("dev/" + name);
    // The parent folder is created so that names with subfolders under dev can be linked.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::create_symlink(m_simulator->PortPath(), path);
    return path;
}

ProgrammerSetup ProgrammerDialogTest::Setup() const
{
    ProgrammerSetup setup;
    setup.strComPrefix = File("ttyS");
    setup.strDeviceFolder = File("dev");
    setup.strUserSettingFile = UserSettingsPath();
    return setup;
}

void ProgrammerDialogTest::OpenDialog(ProgrammerSetup setup)
{
    // The dialog takes ownership of the prompts. m_pPrompts only points at them and is cleared
    // once the dialog is closed.
    auto prompts = std::make_unique<ScriptedPrompts>();
    m_pPrompts = prompts.get();
    m_pDialog = new CProgrammerDialog(nullptr, std::move(setup), std::move(prompts));
    m_pDialog->Show();
}

void ProgrammerDialogTest::CloseDialog()
{
    if (!m_pDialog)
        return;
    // ProcessIdle runs wx's idle work after Close, where delayed window destruction takes place,
    // before the pointers are dropped.
    m_pDialog->Close();
    wxTheApp->ProcessIdle();
    m_pDialog = nullptr;
    m_pPrompts = nullptr;
}

void ProgrammerDialogTest::Click(int id) const
{
    wxWindow* control = m_pDialog->FindWindow(id);
    // Sends the command event straight to the control's handler, as a press would, without real
    // input.
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

void ProgrammerDialogTest::ChoosePort(int entry) const
{
    // SetSelection alone sends no event in wx, so the choice event is built and sent by hand;
    // ChooseDevice does the same for the list.
    Ports()->SetSelection(entry);
    wxCommandEvent event(wxEVT_CHOICE, IDC_PORT);
    event.SetInt(entry);
    event.SetEventObject(Ports());
    Ports()->GetEventHandler()->ProcessEvent(event);
}

void ProgrammerDialogTest::ChooseDevice(int entry) const
{
    Devices()->SetSelection(entry);
    wxCommandEvent event(wxEVT_LISTBOX, IDC_DEVICES);
    event.SetInt(entry);
    event.SetEventObject(Devices());
    Devices()->GetEventHandler()->ProcessEvent(event);
}

bool ProgrammerDialogTest::PumpUntil(const std::function<bool()>& done,
                                     std::chrono::milliseconds limit) const
{
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // done() is tested right after each yield, so a condition met on the last round still
        // returns true at the limit.
        wxTheApp->Yield(true);
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ProgrammerDialogTest::Pump(std::chrono::milliseconds time) const
{
    // The predicate never holds, so this always runs for the whole time.
    PumpUntil([] { return false; }, time);
}

std::vector<std::string> ProgrammerDialogTest::LogTexts() const
{
    static const std::regex stamped(R"(^\d\d:\d\d:\d\d (.*)$)");
    std::vector<std::string> texts;
    const std::string log = Text(IDC_LOG).utf8_string();
    size_t start = 0;
    // Splits the log on '\n'. A last line without a newline is taken to the end through npos. A
    // trailing newline adds no empty line, because the loop stops at the end.
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        std::string line = log.substr(start, end - start);
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, stamped)) << "not a log line: " << line;
        // When a line lacks the time stamp, the failure is recorded and the whole line is kept in
        // its place.
        texts.push_back(match.size() > 1 ? match[1].str() : line);
        start = end == std::string::npos ? log.size() : end + 1;
    }
    return texts;
}

bool ProgrammerDialogTest::LogHas(const std::string& text) const
{
    std::vector<std::string> texts = LogTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool ProgrammerDialogTest::WaitForLog(const std::string& text) const
{
    return PumpUntil([&] { return LogHas(text); });
}

size_t ProgrammerDialogTest::FindsHeard() const
{
    const std::vector<uint8_t> heard = m_simulator->Heard();
    const std::vector<uint8_t> find = ProgrammerFrame({kestova::MSG_IDENTIFY}, 0);
    size_t count = 0;
    // After each match the search moves past the whole frame, so overlapping matches are not
    // counted.
    for (auto at = heard.begin(); (at = std::search(at, heard.end(), find.begin(), find.end())) != heard.end();
         at += static_cast<std::ptrdiff_t>(find.size()))
        ++count;
    return count;
}

bool ProgrammerDialogTest::WaitForFinds(size_t count) const
{
    // Waits up to 2 s for count searches, then pumps 50 ms more so that one extra search would
    // show up and fail the equality.
    PumpUntil([&] { return FindsHeard() >= count; }, std::chrono::seconds(2));
    Pump(std::chrono::milliseconds(50));
    return FindsHeard() == count;
}

bool ProgrammerDialogTest::Heard(const std::vector<uint8_t>& bytes) const
{
    const std::vector<uint8_t> heard = m_simulator->Heard();
    return std::search(heard.begin(), heard.end(), bytes.begin(), bytes.end()) != heard.end();
}

std::vector<uint8_t> ProgrammerDialogTest::SettingsFile() const
{
    std::ifstream in(File(kestova::PORT_SETTING_FILE), std::ios::binary);
    // A missing file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ProgrammerDialogTest::UserSettingsFile() const
{
    std::ifstream in(UserSettingsPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> ProgrammerFrame(std::vector<uint8_t> payload, uint8_t destination)
{
    return kestova::BuildFrame(payload, destination);
}
