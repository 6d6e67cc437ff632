#pragma once
// A simulated line on a pty with the programmer's channel and protocol over it.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "devsim/DeviceSimulator.h"
#include "programmer/DeviceProtocol.h"
#include "programmer/SerialChannel.h"

using namespace std::chrono_literals;

// Records what the protocol reports and lets a test wait for it.
class CRecordingEvents : public kestova::CProtocolEvents {
public:
    void OnLogLine(const std::string& text) override;
    void OnDeviceFound(const std::string& name, uint8_t address) override;
    void OnProgress(uint32_t maximum, uint32_t position) override;
    void OnTransferOutcome(kestova::TransferOutcome outcome) override;

    std::vector<std::string> Lines() const;
    std::vector<std::pair<std::string, uint8_t>> Devices() const;
    std::vector<std::pair<uint32_t, uint32_t>> Progress() const;
    std::vector<kestova::TransferOutcome> Outcomes() const;

    // The first outcome that ends a transfer, among those reported after the first skip.
    std::optional<kestova::TransferOutcome> WaitForFinal(std::chrono::milliseconds limit,
                                                         size_t skip = 0);
    bool WaitForDevices(size_t count, std::chrono::milliseconds limit);
    bool WaitForLines(size_t count, std::chrono::milliseconds limit);

protected:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::vector<std::pair<std::string, uint8_t>> m_devices;
    std::vector<std::pair<uint32_t, uint32_t>> m_progress;
    std::vector<kestova::TransferOutcome> m_outcomes;
};

// The selected speed is 9600 unless a test says otherwise, so that a transfer's switch
// to 115200 and back shows on the pty.
class ProtocolFixture : public testing::Test {
protected:
    static constexpr uint32_t SELECTED_SPEED = 9600;
    static constexpr auto LIMIT = 10s;

    ~ProtocolFixture() override;

    // Starts the simulator with these devices and opens the programmer on it.
    void StartLine(std::vector<devsim::DeviceConfig> devices,
                   kestova::CProtocolEvents* events = nullptr);
    // Starts a transfer of image to address and waits for its end.
    std::optional<kestova::TransferOutcome> Program(const std::vector<uint8_t>& image,
                                                    uint8_t address);
    bool HasLine(const std::string& text) const;

    std::unique_ptr<devsim::CDeviceSimulator> m_simulator;
    kestova::CSerialChannel m_channel;
    CRecordingEvents m_events;
    std::unique_ptr<kestova::CDeviceProtocol> m_protocol;
};

devsim::DeviceConfig Device(uint8_t address, std::string name = "Device");

// An image: the name, a zero byte and size data bytes of a fixed pseudo-random pattern.
std::vector<uint8_t> MakeImage(const std::string& name, size_t size);

// A fresh folder for one test, removed with everything in it at the end.
class CTempFolder {
public:
    CTempFolder();
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    std::string Path(const std::string& name) const { return m_strPath + "/" + name; }

private:
    std::string m_strPath;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
