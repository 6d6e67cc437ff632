#pragma once
// kestova-cli's view of the protocol: log lines on stdout, a progress bar on stderr when
// it is a terminal, and the transfer's outcome for the exit status.

#include <mutex>
#include <optional>
#include <string>

#include "programmer/ProtocolEvents.h"

class CCliEvents : public kestova::CProtocolEvents {
public:
    // listDevices: print "ADDRESS NAME" for every device that answers.
    explicit CCliEvents(bool listDevices);
    ~CCliEvents() override;
    CCliEvents(const CCliEvents&) = delete;
    CCliEvents& operator=(const CCliEvents&) = delete;

    void OnLogLine(const std::string& text) override;
    void OnDeviceFound(const std::string& name, uint8_t address) override;
    void OnProgress(uint32_t maximum, uint32_t position) override;
    void OnTransferOutcome(kestova::TransferOutcome outcome) override;

    // Readable once the transfer has ended; for poll().
    int FinishedFd() const { return m_nFinishedFd; }
    int DevicesFound() const;
    // The outcome that ended the transfer; empty while it runs.
    std::optional<kestova::TransferOutcome> FinalOutcome() const;
    bool BlockFailed() const;

private:
    void ClearBar();
    void DrawBar();

    mutable std::mutex m_mutex;
    bool m_bListDevices = false;
    bool m_bBarEnabled = false;
    bool m_bBarShown = false;
    uint32_t m_nMaximum = 0;
    uint32_t m_nPosition = 0;
    int m_nDevices = 0;
    bool m_bBlockFailed = false;
    std::optional<kestova::TransferOutcome> m_final;
    int m_nFinishedFd = -1;
};
