#pragma once
// A pseudo-terminal with simulated devices behind it: the far end of a serial line.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <termios.h>

#include "devsim/DeviceConfig.h"
#include "devsim/SimulatedLine.h"

namespace devsim {

// How the simulator is set up.
struct SimulatorOptions {
    std::vector<DeviceConfig> devices;
    std::string strLinkPath;    // a symlink to the port, made and removed by the simulator
    std::string strOutputPath;  // receives the image of every closed transfer
    std::string strOutputDir;   // receives device-ADDRESS.img, the last closed transfer of each device
    std::chrono::milliseconds lifetime{0};        // 0: until Stop
    std::function<void(const std::string&)> report;  // one line per closed transfer
};

// Opens a pty in raw mode on both sides and runs the devices on a thread: every byte the
// programmer writes is echoed at once, as a shared line returns it, and the devices'
// answers follow. The port to open is PortPath().
class CDeviceSimulator {
public:
    explicit CDeviceSimulator(SimulatorOptions options);
    ~CDeviceSimulator();
    CDeviceSimulator(const CDeviceSimulator&) = delete;
    CDeviceSimulator& operator=(const CDeviceSimulator&) = delete;

    bool Start(std::string& error);
    void Stop();
    // Waits until the lifetime has run out or Stop was called.
    void Wait();

    const std::string& SlavePath() const { return m_strSlavePath; }
    const std::string& PortPath() const;

    // What the pty shows of the programmer's settings.
    uint32_t LineSpeed() const;
    bool IsExclusive() const;
    bool GetSettings(termios& settings) const;
    // Bytes that reached the programmer's side of the pty and were not read yet.
    size_t WaitingForProgrammer() const;

    // Bytes written to the programmer as if from the devices.
    void Inject(std::vector<uint8_t> bytes);

    // A line that stops taking bytes: the simulator stops reading and fills the pty's
    // buffer towards the devices, so that the programmer's next write blocks. Answers
    // still go out. Resume drops the filler and hears what was written behind it.
    void Stall();
    void Resume();

    std::vector<ReceivedProgram> Programs() const;
    std::vector<uint8_t> Heard() const;
    std::vector<Clock::duration> Turnarounds() const;

private:
    void Run();
    void WriteToProgrammer(const std::vector<uint8_t>& bytes);
    void ReportClosed(size_t& reported);

    SimulatorOptions m_options;
    int m_nMaster = -1;
    int m_nSlave = -1;
    int m_nWakeFd = -1;  // wakes the loop for injected bytes and for Stop
    std::atomic<bool> m_bStopping = false;
    std::string m_strSlavePath;
    bool m_bLinked = false;
    std::thread m_thread;

    mutable std::mutex m_mutex;  // guards m_line, m_injected and the stall
    CSimulatedLine m_line;
    std::vector<uint8_t> m_injected;
    std::condition_variable m_stallChanged;
    bool m_bStallWanted = false;
    bool m_bStalled = false;
    size_t m_nFiller = 0;  // filler bytes still to drop after a stall
};

}  // namespace devsim
