#pragma once
// The serial port the programmer talks through.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace kestova {

// Receives every chunk read from the port, on the reader thread. The bytes are valid
// only during the call; count is 1 to CSerialChannel::READ_SIZE.
using ReceiveCallback =
    std::function<void(const std::string& portName, const uint8_t* bytes, size_t count)>;

// Told once, on the reader thread, that the open port went away (an adapter unplugged,
// the far end of a pty closed); reason says why. The reader has stopped by then.
using LostCallback = std::function<void(const std::string& portName, const std::string& reason)>;

// Owns one serial port: raw 8N1 without flow control, DTR and RTS raised, held
// exclusively, with a reader thread that waits in poll() on the port and a stop
// descriptor. OpenPort and ClosePort belong to one controlling thread and are never
// called from the callback; WriteBytes and SetBaudRate may be called from any thread.
// A port name is a device path: /dev/ttyUSB0, /dev/serial/by-id/..., a pty.
class CSerialChannel {
public:
    static constexpr size_t READ_SIZE = 65536;

    CSerialChannel() = default;
    ~CSerialChannel();
    CSerialChannel(const CSerialChannel&) = delete;
    CSerialChannel& operator=(const CSerialChannel&) = delete;

    // Closes any open port, then opens name at baudRate and starts the reader. On
    // false the channel is closed and OpenError() tells why.
    bool OpenPort(const std::string& name, ReceiveCallback callback, bool rtsOn, bool dtrOn,
                  uint32_t baudRate);
    // Ends the reader thread and closes the port, lowering DTR and RTS first; true when a
    // port was open.
    bool ClosePort();
    // Called when a port opened from now on goes away; set it before OpenPort.
    void SetLostCallback(LostCallback callback) { m_lostCallback = std::move(callback); }
    // True once the open port went away; false again after ClosePort or OpenPort.
    bool IsLost() const { return m_bLost; }
    // Discards what is pending in both directions, writes, and returns once the bytes
    // have left. False on a closed channel, a write error or the write time-out.
    bool WriteBytes(const uint8_t* bytes, size_t count);
    // Changes only the speed of the open port.
    bool SetBaudRate(uint32_t rate);

    bool IsOpen() const;
    const std::string& PortName() const { return m_strPortName; }
    // errno of the last failed OpenPort; 0 after a successful one. A path that is a folder
    // or a regular file gives EISDIR or ENOTTY.
    int OpenError() const { return m_nOpenError; }
    // Why the last OpenPort failed, in words.
    std::string OpenErrorText() const;

private:
    void ReaderLoop(int fd, int stopFd);
    void ReportLost(int error);
    void CloseDescriptor();
    bool Fail(int error, int fd, std::string text = {});

    mutable std::mutex m_lineMutex;  // guards m_nFd against writes, speed changes and close
    int m_nFd = -1;
    int m_nStopFd = -1;
    std::thread m_reader;
    std::string m_strPortName;
    ReceiveCallback m_callback;
    LostCallback m_lostCallback;
    std::atomic<bool> m_bLost = false;
    int m_nOpenError = 0;
    std::string m_strOpenError;
};

}  // namespace kestova
