#pragma once
// kestova's only window: the port and line speed, the devices found on the line, the
// file to program and the device address, texts to send, the log and the progress bar.

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ProgrammerPrompts.h"
#include "programmer/DeviceProtocol.h"
#include "programmer/PortList.h"
#include "programmer/PortSetting.h"
#include "programmer/SerialChannel.h"

// Where the window finds its ports, and what its command line asked for.
struct ProgrammerSetup {
    std::string strComPrefix = kestova::COM_DEVICE_PREFIX;  // COM n opens this and n - 1
    std::string strDeviceFolder = kestova::DEVICE_FOLDER;   // searched for USB serial devices
    std::optional<std::string> port;  // a port for this run only; kestova.ini is left alone
    wxString strPath;                 // for the path box
    // The remembered port, unless the current folder has a kestova.ini of its own.
    std::string strUserSettingFile = kestova::UserPortSettingFile();
};

class CProgrammerDialog : public wxDialog, private kestova::CProtocolEvents {
public:
    static constexpr auto FIND_GUARD = std::chrono::milliseconds(1000);
    // The log keeps this many of its latest lines.
    static constexpr size_t LOG_LINES_KEPT = 5000;

    // Runs the start-up: opens the remembered port (or COM 1) and looks for devices.
    CProgrammerDialog(wxWindow* parent, ProgrammerSetup setup,
                      std::unique_ptr<CProgrammerPrompts> prompts = std::make_unique<CDesktopPrompts>());
    ~CProgrammerDialog() override;

    // Appends "HH:MM:SS text" as a line of its own.
    void AppendLog(const wxString& text);
    // A file handed over by a later start: it goes into the path box (once a running transfer
    // has ended), and the window comes to the front. Nothing is programmed by itself.
    void TakeHandedFile(const wxString& path);
    // Reads the serial adapters again, as opening the port list does; the choice stays.
    void RefreshPortList();

private:
    void CreateControls();
    // The port list: COM 1 to COM 255, the adapters found now, the ports the user named, and
    // "Other port..." last.
    void ShowPortList();
    void OpenFirstPort(const ProgrammerSetup& setup);
    int OtherPortEntry() const { return static_cast<int>(m_ports.size()); }
    void ChooseOtherPort();
    std::string SettingFile() const { return kestova::PortSettingFileInUse(m_strUserSettingFile); }

    void OnPortSelected(wxCommandEvent& event);
    void OnSpeedKillFocus(wxFocusEvent& event);
    void OnSpeedChosen(wxCommandEvent& event);
    void OnAddressChanged(wxCommandEvent& event);
    void OnFind(wxCommandEvent& event);
    void OnDeviceSelected(wxCommandEvent& event);
    void OnChange(wxCommandEvent& event);
    void OnProgramming(wxCommandEvent& event);
    void OnSend(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    // remember: write the choice to kestova.ini.
    void SelectPort(bool remember);
    // A failure is logged, and with showError also shown in a message box.
    bool OpenPort(int entry, bool showError);
    // When the port is not open (it went away, or could not be opened): opens the chosen
    // port again, or says why it cannot.
    bool EnsurePortOpen();
    void ChangeSpeed();
    // tryPort: open the chosen port first if it is not open.
    void Find(bool tryPort = true);
    void AddDevice(const wxString& name, uint8_t address);
    void ShowProgress();
    void TransferEnded();
    void EnableLineControls(bool enable);
    // Closes the port, which ends the reader thread, then the protocol and its timer thread.
    void Shutdown();

    // Reports from the protocol, on any of its threads: passed to the window's thread.
    void OnLogLine(const std::string& text) override;
    void OnDeviceFound(const std::string& name, uint8_t address) override;
    void OnProgress(uint32_t maximum, uint32_t position) override;
    void OnTransferOutcome(kestova::TransferOutcome outcome) override;

    std::unique_ptr<CProgrammerPrompts> m_pPrompts;
    kestova::CSerialChannel m_channel;
    std::unique_ptr<kestova::CDeviceProtocol> m_pProtocol;  // none once the window closes
    std::vector<kestova::PortEntry> m_ports;
    std::string m_strComPrefix;
    std::string m_strDeviceFolder;
    std::vector<std::string> m_extraPorts;  // named by the user, the settings or --port
    std::string m_strUserSettingFile;
    int m_nPortEntry = wxNOT_FOUND;  // the entry chosen last
    bool m_bStarting = true;         // start-up reports port failures in the log only
    wxString m_strNextPath;          // handed over during a transfer, for after it
    uint32_t m_nSelectedSpeed = kestova::DEFAULT_LINE_SPEED;
    std::chrono::steady_clock::time_point m_findGuardEnd;  // Find sends nothing before it
    bool m_bTransferRunning = false;
    bool m_bPortLost = false;  // the port went away and has not been opened since
    std::deque<size_t> m_logLineLengths;  // characters of each line in the log, newline included
    // The latest progress (maximum in the high half, position in the low), and whether a
    // call to show it is on its way to the window's thread.
    std::atomic<uint64_t> m_nProgress = 0;
    std::atomic<bool> m_bProgressQueued = false;

    wxTextCtrl* m_pLog = nullptr;
    wxTextCtrl* m_pPath = nullptr;
    wxTextCtrl* m_pAddress = nullptr;
    wxTextCtrl* m_pMessage = nullptr;
    wxChoice* m_pPort = nullptr;
    wxComboBox* m_pSpeed = nullptr;
    wxListBox* m_pDevices = nullptr;
    wxGauge* m_pProgress = nullptr;

    wxDECLARE_EVENT_TABLE();
};
