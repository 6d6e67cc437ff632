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
    // Ends the reader thread and closes the port; true when a port was open.
    bool ClosePort();
    // Discards what is pending in both directions, writes, and returns once the bytes
    // have left. False on a closed channel, a write error or the write time-out.
    bool WriteBytes(const uint8_t* bytes, size_t count);
    // Changes only the speed of the open port.
    bool SetBaudRate(uint32_t rate);

    bool IsOpen() const;
    const std::string& PortName() const { return m_strPortName; }
    // errno of the last failed OpenPort; 0 after a successful one.
    int OpenError() const { return m_nOpenError; }
    std::string OpenErrorText() const;

private:
    void ReaderLoop(int fd, int stopFd);
    void CloseDescriptor();
    bool Fail(int error, int fd);

    mutable std::mutex m_lineMutex;  // guards m_nFd against writes, speed changes and close
    int m_nFd = -1;
    int m_nStopFd = -1;
    std::thread m_reader;
    std::string m_strPortName;
    ReceiveCallback m_callback;
    int m_nOpenError = 0;
};

}  // namespace kestova
