#pragma once
// kestova-cli's view of the protocol: log lines on stdout, a progress bar on stderr when
// it is a terminal, and each transfer's outcome for the exit status and the summary.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "programmer/ProtocolEvents.h"
#include "programmer/RunSummary.h"

class CCliEvents : public kestova::CProtocolEvents {
public:
    // listDevices: print "ADDRESS NAME" for every device that answers; printLog: print
    // the log lines on stdout.
    CCliEvents(bool listDevices, bool printLog);
    ~CCliEvents() override;
    CCliEvents(const CCliEvents&) = delete;
    CCliEvents& operator=(const CCliEvents&) = delete;

    void OnLogLine(const std::string& text) override;
    void OnDeviceFound(const std::string& name, uint8_t address) override;
    void OnProgress(uint32_t maximum, uint32_t position) override;
    void OnTransferOutcome(kestova::TransferOutcome outcome) override;

    // Before the next transfer of a run: forgets the last one's ending, and names the
    // device on the progress line that a terminal shows.
    void BeginTransfer(std::string label);
    // Ends the device's progress line with text; only on a terminal.
    void EndProgressLine(const std::string& text);

    // Readable once the transfer has ended; for poll().
    int FinishedFd() const { return m_nFinishedFd; }
    // The answers to Find, in the order they came.
    std::vector<kestova::FoundDevice> Devices() const;
    // The outcome that ended the transfer; empty while it runs.
    std::optional<kestova::TransferOutcome> FinalOutcome() const;
    bool BlockFailed() const;
    // The last log line up to the transfer's end.
    std::string EndingLine() const;

private:
    void ClearBar();
    void DrawBar();

    mutable std::mutex m_mutex;
    bool m_bListDevices = false;
    bool m_bPrintLog = true;
    bool m_bTerminal = false;
    bool m_bBarEnabled = false;
    bool m_bBarShown = false;
    std::string m_strLabel;
    uint32_t m_nMaximum = 0;
    uint32_t m_nPosition = 0;
    std::vector<kestova::FoundDevice> m_devices;
    bool m_bBlockFailed = false;
    std::string m_strLastLine;
    std::string m_strEndingLine;
    std::optional<kestova::TransferOutcome> m_final;
    int m_nFinishedFd = -1;
};
