// A 1 MiB transfer in 128-byte blocks against the device simulator on a pty: the
// programmer's turnaround (status byte handed over by the reader until the next block
// frame has been written), the throughput on the pty, and the efficiency that these
// turnarounds leave on a real line at 115200 baud 8N1.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "devsim/DeviceSimulator.h"
#include "programmer/DeviceProtocol.h"
#include "programmer/SerialChannel.h"

namespace {

using Clock = std::chrono::steady_clock;
// 1 << 20 is 1048576 bytes. At 128 bytes a block that is 8192 block frames per transfer.
constexpr size_t DATA_SIZE = 1 << 20;
constexpr uint16_t BLOCK_SIZE = 128;
// At ten bits per byte, 115200 bit/s carries 11520 bytes a second.
constexpr double LINE_BITS_PER_SECOND = 115200.0;
constexpr double BITS_PER_BYTE = 10.0;  // 8N1

// Notes when a block was answered and when the transfer ended.
class CBenchEvents : public kestova::CProtocolEvents {
public:
    void OnLogLine(const std::string&) override {}
    void OnDeviceFound(const std::string&, uint8_t) override {}
    // The receive lambda clears this flag before it hands bytes to the protocol and checks it
    // afterwards. Only reads that produced a progress report, that is a block answer, are timed as
    // turnarounds.
    void OnProgress(uint32_t, uint32_t) override { m_bBlockAnswered = true; }
    // This runs on the reader thread. The lock and the notify hand the outcome to WaitDone on the
    // benchmark thread.
    void OnTransferOutcome(kestova::TransferOutcome outcome) override
    {
        std::lock_guard lock(m_mutex);
        m_outcome = outcome;
        m_bDone = true;
        m_done.notify_all();
    }

    // Waits at most 120 seconds and then resets m_bDone so that the next iteration waits afresh.
    // It is true only when the transfer ended in time with OUTCOME_OK.
    bool WaitDone()
    {
        std::unique_lock lock(m_mutex);
        bool done = m_done.wait_for(lock, std::chrono::seconds(120), [this] { return m_bDone; });
        m_bDone = false;
        return done && m_outcome == kestova::OUTCOME_OK;
    }

    bool m_bBlockAnswered = false;  // only touched on the reader thread

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_bDone = false;
    kestova::TransferOutcome m_outcome = kestova::OUTCOME_OK;
};

// Returns 0 when there are no values. For an even count it takes the upper middle: with four
// sorted values it takes index 2, the third.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The rank is truncated. For 8192 values and 0.99 the index is 0.99 × 8191 = 8109.09, so element
// 8109 is taken.
double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * (values.size() - 1))];
}

// Seconds the transfer keeps a 115200 baud line busy: start, accept, every block frame
// and its status byte, the closing frame and its status. The echo shares the wire.
double LineSeconds(size_t dataSize, size_t blockSize, size_t nameLength)
{
    // Rounds up, so a short last block still counts as a block. 1048576 / 128 gives exactly 8192.
    size_t blocks = (dataSize + blockSize - 1) / blockSize;
    size_t bytes = (nameLength + 2 + kestova::FRAME_OVERHEAD) +
                   (kestova::START_ACCEPTED_SIZE + kestova::FRAME_OVERHEAD) +
                   dataSize + blocks * (4 + 1) + 2 + 1;
    // Each 11520 counted bytes adds one second of line time.
    return static_cast<double>(bytes) * BITS_PER_BYTE / LINE_BITS_PER_SECOND;
}

void BM_Transfer1MiB(benchmark::State& state)
{
    devsim::DeviceConfig device;
    device.nAddress = 5;
    device.nBlockSize = BLOCK_SIZE;
    device.nSpeedFlag = 2;
    devsim::SimulatorOptions options;
    options.devices = {device};
    devsim::CDeviceSimulator simulator(options);
    std::string error;
    // Without a running simulator the benchmark is skipped with the simulator's error text.
    if (!simulator.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }

    CBenchEvents events;
    std::vector<double> turnarounds;
    // Room for four turnarounds per block. That covers the three fixed iterations without
    // reallocating on the reader thread.
    turnarounds.reserve(DATA_SIZE / BLOCK_SIZE * 4);
    kestova::CSerialChannel channel;
    {
        kestova::CDeviceProtocol protocol(channel, events);
        protocol.SetDeviceAddress(5);
        // This runs on the reader thread. A turnaround is the time from the bytes' arrival until
        // OnBytesReceived returns, and in that time the protocol writes the next block frame.
        auto receive = [&](const std::string& port, const uint8_t* bytes, size_t count) {
            Clock::time_point arrived = Clock::now();
            events.m_bBlockAnswered = false;
            protocol.OnBytesReceived(port, bytes, count);
            if (events.m_bBlockAnswered)
                turnarounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - arrived).count());
        };
        if (!channel.OpenPort(simulator.PortPath(), receive, true, true, 115200)) {
            state.SkipWithError(channel.OpenErrorText().c_str());
            return;
        }

        // The image starts with the name "main" and a zero byte, which matches the name length 4
        // passed to LineSeconds. It is followed by a varying byte pattern of DATA_SIZE bytes.
        std::vector<uint8_t> image{'m', 'a', 'i', 'n', 0};
        for (size_t i = 0; i < DATA_SIZE; ++i)
            image.push_back(static_cast<uint8_t>(i * 131 + (i >> 8)));
        double seconds = 0;
        for (auto _ : state) {
            Clock::time_point start = Clock::now();
            protocol.StartProgramming(image.data(), image.size());
            if (!events.WaitDone()) {
                state.SkipWithError("the transfer failed");
                break;
            }
            // Only the time from StartProgramming until the outcome is summed. The simulator start
            // and the port opening are not included.
            seconds += std::chrono::duration<double>(Clock::now() - start).count();
        }
        channel.ClosePort();

        double iterations = static_cast<double>(state.iterations());
        double line = LineSeconds(DATA_SIZE, BLOCK_SIZE, 4);
        double sumTurnaround = 0;
        for (double t : turnarounds)
            sumTurnaround += t * 1e-6;
        sumTurnaround /= iterations;
        std::vector<double> roundTrips;
        for (Clock::duration d : simulator.Turnarounds())
            roundTrips.push_back(std::chrono::duration<double, std::micro>(d).count());

        state.SetBytesProcessed(static_cast<int64_t>(DATA_SIZE * state.iterations()));
        state.counters["pty_MiB_per_s"] = iterations * DATA_SIZE / (1 << 20) / seconds;
        state.counters["turnaround_median_us"] = Median(turnarounds);
        state.counters["turnaround_p99_us"] = Percentile(turnarounds, 0.99);
        state.counters["pty_round_trip_median_us"] = Median(roundTrips);
        state.counters["line_s_115200"] = line;
        // For example, 100 s of line time and 5 s of turnaround give 100 / 105 ≈ 0.952.
        state.counters["efficiency_115200"] = line / (line + sumTurnaround);
    }
}

// Three fixed iterations, timed by wall clock. The transfer work runs on the reader thread, not on
// the thread that runs the benchmark loop.
BENCHMARK(BM_Transfer1MiB)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
