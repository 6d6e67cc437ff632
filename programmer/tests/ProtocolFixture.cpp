/*
 * Implements the test helpers declared in the header. CRecordingEvents keeps every protocol report
 * in vectors under one mutex and wakes waiting tests through one condition variable.
 * ProtocolFixture starts a device simulator on a pty and runs a CDeviceProtocol over a
 * CSerialChannel, whose reader hands received bytes to the protocol. The free functions make
 * device configurations, repeatable images, temporary folders and files. StartLine must run before
 * Program, and teardown ends the channel's reader first, then the protocol, then the simulator.
 */
#include "ProtocolFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using kestova::TransferOutcome;

void CRecordingEvents::OnLogLine(const std::string& text)
{
    std::lock_guard lock(m_mutex);
    m_lines.push_back(text);
    m_changed.notify_all();
}

void CRecordingEvents::OnDeviceFound(const std::string& name, uint8_t address)
{
    std::lock_guard lock(m_mutex);
    m_devices.emplace_back(name, address);
    m_changed.notify_all();
}

// Unlike the other reports, this one wakes nobody, since no wait looks at progress; tests read
// Progress() afterwards or poll it.
void CRecordingEvents::OnProgress(uint32_t maximum, uint32_t position)
{
    std::lock_guard lock(m_mutex);
    m_progress.emplace_back(maximum, position);
}

void CRecordingEvents::OnTransferOutcome(TransferOutcome outcome)
{
    std::lock_guard lock(m_mutex);
    m_outcomes.push_back(outcome);
    m_changed.notify_all();
}

// Each getter returns a copy taken under the lock, so a test can inspect it while the reader
// thread keeps appending.
std::vector<std::string> CRecordingEvents::Lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

std::vector<std::pair<std::string, uint8_t>> CRecordingEvents::Devices() const
{
    std::lock_guard lock(m_mutex);
    return m_devices;
}

std::vector<std::pair<uint32_t, uint32_t>> CRecordingEvents::Progress() const
{
    std::lock_guard lock(m_mutex);
    return m_progress;
}

std::vector<TransferOutcome> CRecordingEvents::Outcomes() const
{
    std::lock_guard lock(m_mutex);
    return m_outcomes;
}

std::optional<TransferOutcome> CRecordingEvents::WaitForFinal(std::chrono::milliseconds limit,
                                                              size_t skip)
{
    std::unique_lock lock(m_mutex);
    auto final = [this, skip] {
        // std::min clamps skip, so a skip beyond the outcomes reported so far searches an empty
        // range instead of running past the end.
        auto from = m_outcomes.begin() + static_cast<ptrdiff_t>(std::min(skip, m_outcomes.size()));
        return std::find_if(from, m_outcomes.end(), kestova::IsFinalOutcome);
    };
    // wait_for with a predicate checks it before sleeping and after each wake, and on timeout
    // returns its last value. The found element is read while the lock is still held.
    if (!m_changed.wait_for(lock, limit, [&] { return final() != m_outcomes.end(); }))
        return std::nullopt;
    return *final();
}

bool CRecordingEvents::WaitForDevices(size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_devices.size() >= count; });
}

bool CRecordingEvents::WaitForLines(size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_lines.size() >= count; });
}

ProtocolFixture::~ProtocolFixture()
{
    // The reader calls into the protocol; it ends before the protocol does.
    m_channel.ClosePort();
    // The protocol goes only after ClosePort, because the reader's callback holds a raw pointer to
    // it. The simulator, whose pty the channel uses, stops last.
    m_protocol.reset();
    if (m_simulator)
        m_simulator->Stop();
}

void ProtocolFixture::StartLine(std::vector<devsim::DeviceConfig> devices,
                                kestova::CProtocolEvents* events)
{
    devsim::SimulatorOptions options;
    options.devices = std::move(devices);
    options.lifetime = 60s;
    m_simulator = std::make_unique<devsim::CDeviceSimulator>(options);
    std::string error;
    ASSERT_TRUE(m_simulator->Start(error)) << error;
    // With no events given, reports go to the fixture's own recorder; events passed in must
    // outlive m_protocol.
    m_protocol = std::make_unique<kestova::CDeviceProtocol>(m_channel, events ? *events : m_events);
    m_protocol->SetSelectedSpeed(SELECTED_SPEED);
    m_protocol->SetPathText("test image");
    // A raw pointer is captured; the destructor keeps it valid by closing the port before
    // resetting m_protocol.
    auto* protocol = m_protocol.get();
    ASSERT_TRUE(m_channel.OpenPort(
        m_simulator->PortPath(),
        [protocol](const std::string& port, const uint8_t* bytes, size_t count) {
            protocol->OnBytesReceived(port, bytes, count);
        },
        true, true, SELECTED_SPEED))
        << m_channel.OpenErrorText();
}

std::optional<TransferOutcome> ProtocolFixture::Program(const std::vector<uint8_t>& image,
                                                        uint8_t address)
{
    // Outcomes reported before this call are counted, so WaitForFinal skips them and only this
    // transfer's end counts.
    size_t before = m_events.Outcomes().size();
    m_protocol->SetDeviceAddress(address);
    m_protocol->StartProgramming(image.data(), image.size());
    return m_events.WaitForFinal(LIMIT, before);
}

bool ProtocolFixture::HasLine(const std::string& text) const
{
    auto lines = m_events.Lines();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

devsim::DeviceConfig Device(uint8_t address, std::string name)
{
    devsim::DeviceConfig device;
    device.nAddress = address;
    device.strName = std::move(name);
    return device;
}

std::vector<uint8_t> MakeImage(const std::string& name, size_t size)
{
    std::vector<uint8_t> image(name.begin(), name.end());
    image.push_back(0);
    // The fixed seed 12345 and a linear congruential step modulo 2^32 give the same bytes on every
    // call; each data byte is bits 16 to 23 of the state.
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245 + 12345;
        image.push_back(static_cast<uint8_t>(state >> 16));
    }
    return image;
}

CTempFolder::CTempFolder()
{
    std::string pattern = testing::TempDir() + "kestova-XXXXXX";
    // mkdtemp replaces XXXXXX in place; if it fails, m_strPath stays empty and the destructor
    // removes nothing.
    if (mkdtemp(pattern.data()))
        m_strPath = pattern;
}

CTempFolder::~CTempFolder()
{
    // The error_code overload keeps remove_all from throwing inside a destructor.
    std::error_code ignored;
    if (!m_strPath.empty())
        std::filesystem::remove_all(m_strPath, ignored);
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // trunc replaces any earlier content, and an empty vector leaves an empty file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
