#include "ProgrammerDialog.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

#include <gtk/gtk.h>

#include "ProgrammerIds.h"
#include "programmer/LineSpeed.h"
#include "programmer/LogLine.h"
#include "programmer/OpenHint.h"
#include "programmer/PortSetting.h"
#include "programmer/ProgramImage.h"
#include "programmer/TypedNumbers.h"

namespace {

const char* const CAPTION = "DE-Davozuvova";
const char* const OPEN_ERROR = "Com port opening ERROR";
const char* const OTHER_PORT = "Other port...";

// Paths and system messages spell file names as the file system does.
wxString FromFileSystem(const std::string& text)
{
    return wxString(text.c_str(), *wxConvFileName);
}

std::string ToFileSystem(const wxString& path)
{
    return std::string(path.fn_str());
}

}  // namespace

wxBEGIN_EVENT_TABLE(CProgrammerDialog, wxDialog)
    EVT_CHOICE(IDC_PORT, CProgrammerDialog::OnPortSelected)
    EVT_COMBOBOX(IDC_SPEED, CProgrammerDialog::OnSpeedChosen)
    EVT_TEXT(IDC_ADDRESS, CProgrammerDialog::OnAddressChanged)
    EVT_BUTTON(IDC_FIND, CProgrammerDialog::OnFind)
    EVT_LISTBOX(IDC_DEVICES, CProgrammerDialog::OnDeviceSelected)
    EVT_BUTTON(IDC_CHANGE, CProgrammerDialog::OnChange)
    EVT_BUTTON(IDC_PROGRAMMING, CProgrammerDialog::OnProgramming)
    EVT_BUTTON(IDC_SEND, CProgrammerDialog::OnSend)
    EVT_BUTTON(wxID_ABOUT, CProgrammerDialog::OnAbout)
    EVT_CLOSE(CProgrammerDialog::OnClose)
wxEND_EVENT_TABLE()

CProgrammerDialog::CProgrammerDialog(wxWindow* parent, ProgrammerSetup setup,
                                     std::unique_ptr<CProgrammerPrompts> prompts)
    : wxDialog(parent, wxID_ANY, CAPTION, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX | wxRESIZE_BORDER)
    , m_pPrompts(std::move(prompts))
    , m_pProtocol(std::make_unique<kestova::CDeviceProtocol>(m_channel, static_cast<kestova::CProtocolEvents&>(*this)))
    , m_strComPrefix(setup.strComPrefix)
    , m_strDeviceFolder(setup.strDeviceFolder)
    , m_strUserSettingFile(setup.strUserSettingFile)
{
    CreateControls();
    m_pSpeed->Bind(wxEVT_KILL_FOCUS, &CProgrammerDialog::OnSpeedKillFocus, this);
    kestova::CDeviceProtocol* protocol = m_pProtocol.get();
    m_channel.SetLostCallback([this, protocol](const std::string&, const std::string& reason) {
        protocol->OnPortLost(reason);
        CallAfter([this] { m_bPortLost = true; });
    });

    m_pAddress->SetValue("0");
    if (setup.port)
        m_extraPorts.push_back(*setup.port);
    ShowPortList();
    OpenFirstPort(setup);
    for (uint32_t rate : kestova::LINE_SPEEDS)
        m_pSpeed->Append(wxString::Format("%u", rate));
    m_pSpeed->SetSelection(0);
    ChangeSpeed();
    Find();
    m_pPath->SetValue(setup.strPath);
    m_bStarting = false;
}

CProgrammerDialog::~CProgrammerDialog()
{
    Shutdown();
}

void CProgrammerDialog::CreateControls()
{
    m_pLog = new wxTextCtrl(this, IDC_LOG, "", wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY);
    m_pPath = new wxTextCtrl(this, IDC_PATH);
    m_pAddress = new wxTextCtrl(this, IDC_ADDRESS);
    m_pMessage = new wxTextCtrl(this, IDC_MESSAGE);
    m_pMessage->SetMaxLength(kestova::MAX_TEXT_LENGTH);
    m_pPort = new wxChoice(this, IDC_PORT);
    m_pSpeed = new wxComboBox(this, IDC_SPEED, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxCB_DROPDOWN);
    m_pDevices = new wxListBox(this, IDC_DEVICES, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxLB_SINGLE | wxLB_SORT | wxLB_NEEDED_SB);
    m_pProgress = new wxGauge(this, IDC_PROGRESS, 1);

    // Device paths can be long: they are shortened in the middle, and the log keeps the room.
    GtkWidget* portWidget = m_pPort->GetHandle();
    GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(portWidget));
    for (GList* cell = cells; cell; cell = cell->next)
        g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
    g_list_free(cells);
    // Adapters come and go: the list is read again each time it opens.
    g_signal_connect(portWidget, "notify::popup-shown", G_CALLBACK(+[](GObject* combo, GParamSpec*, gpointer data) {
                         gboolean shown = FALSE;
                         g_object_get(combo, "popup-shown", &shown, nullptr);
                         if (shown)
                             static_cast<CProgrammerDialog*>(data)->RefreshPortList();
                     }),
                     this);
    m_pPort->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(110, 0)).x, -1));
    auto* line = new wxBoxSizer(wxVERTICAL);
    line->Add(m_pPort, 0, wxEXPAND | wxBOTTOM, 6);
    line->Add(m_pSpeed, 0, wxEXPAND | wxBOTTOM, 6);
    line->Add(new wxButton(this, IDC_FIND, "Find"), 0, wxEXPAND | wxBOTTOM, 6);
    line->Add(m_pDevices, 1, wxEXPAND);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_pLog, 1, wxEXPAND | wxRIGHT, 10);
    top->Add(line, 0, wxEXPAND);

    auto* fields = new wxFlexGridSizer(4, wxSize(8, 6));
    fields->AddGrowableCol(1);
    auto label = [this, fields](const char* text) {
        fields->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto button = [this, fields](int id, const char* text) {
        fields->Add(new wxButton(this, id, text), 0, wxEXPAND);
    };
    label("Profile dir:");
    fields->Add(m_pPath, 1, wxEXPAND);
    button(IDC_CHANGE, "Change");
    button(IDC_PROGRAMMING, "Programming");
    label("Adress:");
    fields->Add(m_pAddress, 0);
    fields->AddSpacer(0);
    fields->AddSpacer(0);
    label("Message:");
    fields->Add(m_pMessage, 1, wxEXPAND);
    button(IDC_SEND, "Send");
    fields->AddSpacer(0);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(m_pProgress, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    bottom->Add(new wxButton(this, wxID_ABOUT, "About kestova..."), 0);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 1, wxEXPAND | wxALL, 10);
    all->Add(fields, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    all->Add(bottom, 0, wxEXPAND | wxALL, 10);
    SetSizer(all);
    SetSize(ConvertDialogToPixels(wxSize(485, 217)));
    SetMinSize(all->GetMinSize());
}

void CProgrammerDialog::ShowPortList()
{
    m_ports = kestova::MakePortList(m_strComPrefix, kestova::FindSerialDevices(m_strDeviceFolder), m_extraPorts);
    wxArrayString labels;
    for (const kestova::PortEntry& port : m_ports)
        labels.Add(FromFileSystem(port.strLabel));
    labels.Add(OTHER_PORT);
    m_pPort->Set(labels);
}

// Only the entries after COM 255 can change; they are replaced in place, so that an open
// list is not closed under the pointer.
void CProgrammerDialog::RefreshPortList()
{
    const std::string chosen =
        m_nPortEntry >= 0 && m_nPortEntry < OtherPortEntry() ? m_ports[static_cast<size_t>(m_nPortEntry)].strDevice : "";
    if (!chosen.empty() && kestova::EntryForDevice(m_ports, chosen) >= static_cast<int>(kestova::COM_PORT_COUNT) &&
        std::find(m_extraPorts.begin(), m_extraPorts.end(), chosen) == m_extraPorts.end())
        m_extraPorts.push_back(chosen);  // an adapter unplugged while chosen stays listed
    std::vector<kestova::PortEntry> ports =
        kestova::MakePortList(m_strComPrefix, kestova::FindSerialDevices(m_strDeviceFolder), m_extraPorts);
    const bool same = std::equal(ports.begin(), ports.end(), m_ports.begin(), m_ports.end(),
                                 [](const kestova::PortEntry& a, const kestova::PortEntry& b) {
                                     return a.strDevice == b.strDevice && a.strLabel == b.strLabel;
                                 });
    if (same)
        return;
    m_ports = std::move(ports);
    const auto first = static_cast<unsigned int>(kestova::COM_PORT_COUNT);
    while (m_pPort->GetCount() > first + 1)
        m_pPort->Delete(first);
    for (size_t i = first; i < m_ports.size(); ++i)
        m_pPort->Insert(FromFileSystem(m_ports[i].strLabel), static_cast<unsigned int>(i));
    m_nPortEntry = chosen.empty() ? m_nPortEntry : kestova::EntryForDevice(m_ports, chosen);
    m_pPort->SetSelection(m_nPortEntry);
}

// A port given for this run is opened and not remembered. The remembered port is opened
// and written back; a remembered path that is not there now stays listed and chosen, so that
// the next Find or Programming tries it again. Without either COM 1 is opened, and the
// search is left to the speed change that follows; COM 1 was nobody's choice. At start-up a
// port that cannot be opened is only logged: the user has not asked for anything yet.
void CProgrammerDialog::OpenFirstPort(const ProgrammerSetup& setup)
{
    if (setup.port) {
        m_pPort->SetSelection(kestova::EntryForDevice(m_ports, *setup.port));
        SelectPort(false);
        return;
    }
    kestova::PortSetting setting;
    if (kestova::ReadPortSetting(SettingFile(), setting)) {
        if (setting.nIndex == kestova::PATH_SETTING_INDEX && !setting.strPath.empty() &&
            kestova::EntryForSetting(m_ports, setting) < 0) {
            m_extraPorts.push_back(setting.strPath);
            ShowPortList();
        }
        m_pPort->SetSelection(kestova::EntryForSetting(m_ports, setting));
        SelectPort(true);
        return;
    }
    m_pPort->SetSelection(0);
    m_nPortEntry = 0;
    OpenPort(0, false);
}

void CProgrammerDialog::OnPortSelected(wxCommandEvent&)
{
    if (m_pPort->GetSelection() == OtherPortEntry())
        ChooseOtherPort();
    else
        SelectPort(true);
}

// A port that is not listed: its path is asked for, listed and chosen. Cancelled, the
// choice stays as it was.
void CProgrammerDialog::ChooseOtherPort()
{
    const std::string path = ToFileSystem(m_pPrompts->AskPortPath(this));
    if (path.empty()) {
        m_pPort->SetSelection(m_nPortEntry);
        return;
    }
    if (kestova::EntryForDevice(m_ports, path) < 0) {
        m_extraPorts.push_back(path);
        ShowPortList();
    }
    m_pPort->SetSelection(kestova::EntryForDevice(m_ports, path));
    SelectPort(true);
}

// Without a selection (kestova.ini named no entry) the port stays closed, and the file
// keeps what it says: a USB adapter that is unplugged now may be back next time.
void CProgrammerDialog::SelectPort(bool remember)
{
    if (!m_pProtocol || m_bTransferRunning)
        return;
    const int entry = m_pPort->GetSelection();
    m_nPortEntry = entry;
    m_channel.ClosePort();
    if (entry == wxNOT_FOUND) {
        m_pPort->UnsetToolTip();
        AppendLog(wxString(OPEN_ERROR) + ": no port is selected.");
        m_pPrompts->ShowMessage(this, OPEN_ERROR);
    } else {
        std::string reason;
        const std::string file = SettingFile();
        if (remember && !kestova::WritePortSetting(file, kestova::SettingForEntry(m_ports, entry), reason))
            AppendLog(FromFileSystem("The port choice is not remembered: " + file + ": " + reason));
        OpenPort(entry, !m_bStarting);
    }
    Find(false);
}

bool CProgrammerDialog::OpenPort(int entry, bool showError)
{
    const kestova::PortEntry& port = m_ports[static_cast<size_t>(entry)];
    m_pPort->SetToolTip(FromFileSystem(port.strDevice));
    kestova::CDeviceProtocol* protocol = m_pProtocol.get();
    auto receive = [protocol](const std::string& name, const uint8_t* bytes, size_t count) {
        protocol->OnBytesReceived(name, bytes, count);
    };
    if (m_channel.OpenPort(port.strDevice, receive, true, true, m_nSelectedSpeed)) {
        m_bPortLost = false;
        return true;
    }
    AppendLog(FromFileSystem(std::string(OPEN_ERROR) + ": " + port.strDevice + ": " + m_channel.OpenErrorText()));
    AppendLog(kestova::OpenHint(m_channel.OpenError()));
    if (showError)
        m_pPrompts->ShowMessage(this, OPEN_ERROR);
    return false;
}

bool CProgrammerDialog::EnsurePortOpen()
{
    if (m_channel.IsOpen() && !m_bPortLost && !m_channel.IsLost())
        return true;
    const int entry = m_nPortEntry;
    if (entry < 0 || entry >= OtherPortEntry()) {
        AppendLog(wxString(OPEN_ERROR) + ": no port is selected.");
        m_pPrompts->ShowMessage(this, OPEN_ERROR);
        return false;
    }
    AppendLog(FromFileSystem("Opening the port again: " + m_ports[static_cast<size_t>(entry)].strDevice));
    return OpenPort(entry, true);
}

void CProgrammerDialog::OnSpeedKillFocus(wxFocusEvent& event)
{
    ChangeSpeed();
    event.Skip();
}

void CProgrammerDialog::OnSpeedChosen(wxCommandEvent&)
{
    ChangeSpeed();
}

// A speed the line cannot take keeps the previous one; the line is set and a search
// runs all the same.
void CProgrammerDialog::ChangeSpeed()
{
    if (!m_pProtocol || m_bTransferRunning)
        return;
    const wxString text = m_pSpeed->GetValue();
    uint32_t rate;
    if (kestova::ParseLineSpeed(text.utf8_string(), rate)) {
        m_nSelectedSpeed = rate;
        m_pProtocol->SetSelectedSpeed(rate);
    } else {
        AppendLog(wxString::Format("The line cannot run at \"%s\"; the speed stays %u.", text, m_nSelectedSpeed));
        m_pSpeed->ChangeValue(wxString::Format("%u", m_nSelectedSpeed));
    }
    m_channel.SetBaudRate(m_nSelectedSpeed);
    Find();
}

void CProgrammerDialog::OnAddressChanged(wxCommandEvent&)
{
    if (m_pProtocol)
        m_pProtocol->SetDeviceAddress(kestova::ParseAddress(m_pAddress->GetValue().utf8_string()));
}

void CProgrammerDialog::OnFind(wxCommandEvent&)
{
    Find();
}

// Presses within FIND_GUARD of the last search only extend the guard, so that a burst
// of presses and the start-up's changes send one search.
void CProgrammerDialog::Find(bool tryPort)
{
    if (!m_pProtocol || m_bTransferRunning)
        return;
    if (std::chrono::steady_clock::now() < m_findGuardEnd) {
        m_findGuardEnd = std::chrono::steady_clock::now() + FIND_GUARD;
        return;
    }
    if (tryPort && !m_bStarting && !EnsurePortOpen())
        return;
    m_pProtocol->SendFind();
    m_pDevices->Clear();
    m_pAddress->SetValue("0");
    m_findGuardEnd = std::chrono::steady_clock::now() + FIND_GUARD;
}

void CProgrammerDialog::AddDevice(const wxString& name, uint8_t address)
{
    m_pDevices->Append(name, reinterpret_cast<void*>(static_cast<uintptr_t>(address)));
}

void CProgrammerDialog::OnDeviceSelected(wxCommandEvent&)
{
    const int entry = m_pDevices->GetSelection();
    if (entry == wxNOT_FOUND)
        return;
    const auto address = reinterpret_cast<uintptr_t>(m_pDevices->GetClientData(static_cast<unsigned int>(entry)));
    m_pAddress->SetValue(wxString::Format("%d", static_cast<int>(address)));
}

void CProgrammerDialog::OnChange(wxCommandEvent&)
{
    const wxString folder = wxFileName(m_pPath->GetValue()).GetPath();
    const wxString path = m_pPrompts->ChooseProgramFile(this, wxDirExists(folder) ? folder : wxString());
    if (!path.empty())
        m_pPath->SetValue(path);
}

// Only a regular file that was read whole is sent; one too long for any device is not
// even read.
void CProgrammerDialog::OnProgramming(wxCommandEvent&)
{
    const wxString text = m_pPath->GetValue();
    if (!m_pProtocol || text.empty())
        return;
    std::vector<uint8_t> image;
    std::string reason;
    switch (kestova::ReadProgramImage(ToFileSystem(text), image, reason)) {
    case kestova::READ_OK:
        break;
    case kestova::READ_FAILED:
        AppendLog("Can't open: " + text);
        AppendLog("Reason: " + wxString(reason));
        return;
    case kestova::READ_TOO_LONG:
        AppendLog("Error. File very long: " + text + ": " + wxString(reason) + ".");
        return;
    }
    if (!EnsurePortOpen())
        return;
    m_pProtocol->SetPathText(text.utf8_string());
    m_pProgress->SetValue(0);
    if (m_pProtocol->StartProgramming(std::move(image))) {
        m_bTransferRunning = true;
        EnableLineControls(false);
    }
}

void CProgrammerDialog::OnSend(wxCommandEvent&)
{
    if (m_pProtocol && !m_bTransferRunning)
        m_pProtocol->SendText(m_pMessage->GetValue().utf8_string());
}

void CProgrammerDialog::OnAbout(wxCommandEvent&)
{
    m_pPrompts->ShowAbout(this);
}

void CProgrammerDialog::OnClose(wxCloseEvent&)
{
    Shutdown();
    Destroy();
}

void CProgrammerDialog::Shutdown()
{
    m_channel.ClosePort();
    m_pProtocol.reset();
}

// The port, the speed, Find and Send write to the line or change its speed, which would
// spoil a running transfer.
void CProgrammerDialog::EnableLineControls(bool enable)
{
    m_pPort->Enable(enable);
    m_pSpeed->Enable(enable);
    FindWindow(IDC_FIND)->Enable(enable);
    FindWindow(IDC_SEND)->Enable(enable);
}

// A transfer started since the outcome was reported keeps the controls disabled.
void CProgrammerDialog::TransferEnded()
{
    if (!m_pProtocol)
        return;
    m_bTransferRunning = m_pProtocol->TransferRunning();
    if (m_bTransferRunning)
        return;
    EnableLineControls(true);
    if (!m_strNextPath.empty()) {
        m_pPath->SetValue(m_strNextPath);
        AppendLog("File to program: " + m_strNextPath);
        m_strNextPath.clear();
    }
}

// A running transfer keeps its file; the new one waits for its end, so that the path box
// always shows the file being sent.
void CProgrammerDialog::TakeHandedFile(const wxString& path)
{
    if (!path.empty() && m_bTransferRunning) {
        m_strNextPath = path;
        AppendLog("Next file to program: " + path + " (in the path box when this transfer ends)");
    } else if (!path.empty()) {
        m_pPath->SetValue(path);
        AppendLog("File to program: " + path);
    }
    Iconize(false);
    Show();
    Raise();
}

void CProgrammerDialog::AppendLog(const wxString& text)
{
    const wxString line = wxString::FromUTF8(kestova::FormatLogLine(text.utf8_string())) + "\n";
    if (m_logLineLengths.size() == LOG_LINES_KEPT) {
        m_pLog->Remove(0, static_cast<long>(m_logLineLengths.front()));
        m_logLineLengths.pop_front();
    }
    m_pLog->SetInsertionPointEnd();
    m_pLog->AppendText(line);
    m_logLineLengths.push_back(line.length());
}

void CProgrammerDialog::ShowProgress()
{
    m_bProgressQueued = false;
    const uint64_t progress = m_nProgress;
    const int maximum = static_cast<int>(progress >> 32);
    const int position = static_cast<int>(progress & 0xFFFFFFFF);
    m_pProgress->SetRange(std::max(maximum, 1));
    m_pProgress->SetValue(std::min(position, maximum));
}

void CProgrammerDialog::OnLogLine(const std::string& text)
{
    CallAfter([this, text] { AppendLog(wxString::FromUTF8(text)); });
}

void CProgrammerDialog::OnDeviceFound(const std::string& name, uint8_t address)
{
    CallAfter([this, name, address] { AddDevice(wxString::FromUTF8(name), address); });
}

// Only the latest progress matters: one call at a time is on its way to the window.
void CProgrammerDialog::OnProgress(uint32_t maximum, uint32_t position)
{
    m_nProgress = static_cast<uint64_t>(maximum) << 32 | position;
    if (!m_bProgressQueued.exchange(true))
        CallAfter(&CProgrammerDialog::ShowProgress);
}

void CProgrammerDialog::OnTransferOutcome(kestova::TransferOutcome outcome)
{
    if (kestova::IsFinalOutcome(outcome))
        CallAfter(&CProgrammerDialog::TransferEnded);
}
