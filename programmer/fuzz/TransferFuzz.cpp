// Drives CDeviceProtocol through whole transfers on a real pty, with the device's answers
// taken from the input: in turn or not, late, unsolicited, cut short, repeated, with or
// without the line's echo, and with time passing as the input says. Checks that every
// frame written carries the image's data in order, that nothing is written once a
// transfer has ended, that a transfer reported ok sent its closing frame or logged how far
// the device let it get, that the line is back at the selected speed after every end,
// and that every transfer ends once the device falls silent.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "programmer/DeviceProtocol.h"
#include "programmer/Frame.h"
#include "programmer/LineSpeed.h"

namespace {

using namespace kestova;
using Bytes = std::vector<uint8_t>;
using Clock = CDeviceProtocol::Clock;

constexpr uint32_t SELECTED_SPEED = 9600;
constexpr uint8_t ADDRESS = 5;
constexpr size_t CHUNK = 8;             // bytes per call: a pty buffer holds what they cause
constexpr size_t ECHO_BUDGET = 200000;  // echo bytes fed back per input
constexpr int MAX_OPS = 300;

#define CHECK(condition)                                                            \
    do {                                                                            \
        if (!(condition)) {                                                         \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__); \
            std::abort();                                                           \
        }                                                                           \
    } while (0)

// One pty for the whole run: the programmer's channel on one side, the harness on the
// other, reading what the programmer writes.
struct Line {
    int nMaster = -1;
    int nSlave = -1;
    CSerialChannel channel;

    Line()
    {
        char name[256] = {};
        CHECK(openpty(&nMaster, &nSlave, name, nullptr, nullptr) == 0);
        for (int fd : {nMaster, nSlave}) {
            termios settings{};
            tcgetattr(fd, &settings);
            cfmakeraw(&settings);
            tcsetattr(fd, TCSANOW, &settings);
        }
        fcntl(nMaster, F_SETFL, fcntl(nMaster, F_GETFL) | O_NONBLOCK);
        CHECK(channel.OpenPort(name, nullptr, true, true, SELECTED_SPEED));
    }

    Bytes Drain() const
    {
        Bytes bytes;
        uint8_t buffer[4096];
        ssize_t n;
        while ((n = read(nMaster, buffer, sizeof buffer)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        return bytes;
    }

    uint32_t Speed() const
    {
        termios settings{};
        tcgetattr(nSlave, &settings);
        return TermiosToSpeed(cfgetospeed(&settings));
    }
};

Line& TheLine()
{
    static Line line;
    return line;
}

class Events : public CProtocolEvents {
public:
    void OnLogLine(const std::string& text) override
    {
        std::lock_guard lock(m_mutex);
        lines.push_back(text);
    }
    void OnDeviceFound(const std::string&, uint8_t) override {}
    void OnProgress(uint32_t maximum, uint32_t position) override { CHECK(maximum <= MAX_PROGRESS && position <= maximum); }
    void OnTransferOutcome(TransferOutcome outcome) override
    {
        std::lock_guard lock(m_mutex);
        outcomes.push_back(outcome);
    }

    std::mutex m_mutex;
    std::vector<std::string> lines;
    std::vector<TransferOutcome> outcomes;
};

// The harness's account of one transfer, kept from what the programmer wrote.
struct Transfer {
    bool bActive = false;
    Bytes data;
    size_t nStartLeft = 0;  // bytes of the MSG_START frame still to come
    uint32_t nSent = 0;
    bool bClosingSent = false;
    Bytes pending;  // written bytes not yet making a whole frame
};

class Harness {
public:
    explicit Harness(FuzzedDataProvider& input)
        : m_input(input), m_now(Clock::now()),
          m_protocol(TheLine().channel, m_events, [this] { return m_now; })
    {
        TheLine().Drain();
        TheLine().channel.SetBaudRate(SELECTED_SPEED);
        m_protocol.SetSelectedSpeed(SELECTED_SPEED);
        m_protocol.SetDeviceAddress(ADDRESS);
        m_bEcho = m_input.ConsumeIntegralInRange<int>(0, 7) != 0;
    }

    void Run()
    {
        Start();
        for (int op = 0; op < MAX_OPS && m_input.remaining_bytes() > 0; ++op)
            Step();
        // The device falls silent: every transfer ends by its timers.
        for (int i = 0; i < 10 && m_protocol.TransferRunning(); ++i)
            Pass(1000);
        Pass(1500);
        CHECK(!m_protocol.TransferRunning());
        CHECK(m_protocol.State() == TRANSFER_IDLE);
        CHECK(!m_transfer.bActive);
    }

private:
    void Start()
    {
        size_t nameLength = m_input.ConsumeIntegralInRange<size_t>(0, 22);
        bool terminated = m_input.ConsumeIntegralInRange<int>(0, 15) != 0;
        size_t dataSize = m_input.ConsumeIntegralInRange<size_t>(0, 3000);
        Bytes image(nameLength, 'n');
        if (terminated)
            image.push_back(0);
        for (size_t i = 0; i < dataSize; ++i)
            image.push_back(static_cast<uint8_t>(i * 7 + (i >> 8)));

        size_t outcomes = m_events.outcomes.size();
        CHECK(!m_transfer.bActive || m_protocol.TransferRunning());
        bool started = m_protocol.StartProgramming(image);
        if (!started) {
            // A refused image changes nothing of a transfer under way and writes nothing.
            CHECK(m_events.outcomes.size() == outcomes + 1 && m_events.outcomes.back() == OUTCOME_REFUSED);
            CHECK(TheLine().Drain().empty());
            m_events.outcomes.pop_back();
            return;
        }
        auto zero = std::find(image.begin(), image.end(), 0);
        size_t name = static_cast<size_t>(zero - image.begin());
        m_transfer = Transfer{};
        m_transfer.bActive = true;
        m_transfer.data.assign(zero + 1, image.end());
        m_transfer.nStartLeft = name + 2 + FRAME_OVERHEAD;
        m_nOutcomesSeen = m_events.outcomes.size();
        m_nLinesSeen = m_events.lines.size();
        Collect();
    }

    void Step()
    {
        switch (m_input.ConsumeIntegralInRange<int>(0, 11)) {
        case 0:
        case 1:
            Say({STATUS_NEXT});
            break;
        case 2:
            Say({m_input.ConsumeIntegral<uint8_t>()});
            break;
        case 3:
            Say(Framed(Accept()));
            break;
        case 4:
            Say(Framed({MSG_STATUS, m_input.ConsumeIntegralInRange<uint8_t>(0, 4)}));
            break;
        case 5: {
            static constexpr uint8_t TYPES[] = {MSG_BLOCK_FAILED, MSG_TRANSFER_END, MSG_UNSUPPORTED,
                                                MSG_TEXT, MSG_IDENTITY, 0x44};
            Bytes payload{TYPES[m_input.ConsumeIntegralInRange<size_t>(0, sizeof TYPES - 1)]};
            Bytes tail = m_input.ConsumeBytes<uint8_t>(m_input.ConsumeIntegralInRange<size_t>(0, 6));
            payload.insert(payload.end(), tail.begin(), tail.end());
            if (m_input.ConsumeBool())
                payload.resize(m_input.ConsumeIntegralInRange<size_t>(0, payload.size()));
            Say(Framed(payload));
            break;
        }
        case 6: {
            // A message cut short.
            Bytes frame = Framed(m_input.ConsumeBool() ? Accept() : Bytes{MSG_STATUS, STATUS_DONE});
            frame.resize(m_input.ConsumeIntegralInRange<size_t>(0, frame.size()));
            Say(frame);
            break;
        }
        case 7:
            Say(m_last);
            break;
        case 8:
            Pass(m_input.ConsumeIntegralInRange<int>(0, 2500));
            break;
        case 9:
            Say(m_input.ConsumeBytes<uint8_t>(m_input.ConsumeIntegralInRange<size_t>(0, CHUNK)));
            break;
        case 10:
            Pass(m_input.ConsumeIntegralInRange<int>(0, 30));
            break;
        case 11:
            if (m_input.ConsumeIntegralInRange<int>(0, 3) == 0)
                Start();
            break;
        }
    }

    Bytes Accept()
    {
        static constexpr uint16_t SIZES[] = {0, 1, 10, 64, 996, 997, 0xFFFF};
        uint16_t blockSize = m_input.ConsumeBool() ? SIZES[m_input.ConsumeIntegralInRange<size_t>(0, 6)]
                                                   : m_input.ConsumeIntegral<uint16_t>();
        uint8_t flag = m_input.ConsumeIntegralInRange<uint8_t>(0, 3);
        uint32_t size = static_cast<uint32_t>(m_transfer.data.size());
        uint32_t capacities[] = {size, size - 1, 0, 0xFFFFFFFF, m_input.ConsumeIntegral<uint32_t>()};
        uint32_t capacity = capacities[m_input.ConsumeIntegralInRange<size_t>(0, 4)];
        Bytes payload{MSG_START_ACCEPTED, static_cast<uint8_t>(blockSize), static_cast<uint8_t>(blockSize >> 8), flag,
                      static_cast<uint8_t>(capacity), static_cast<uint8_t>(capacity >> 8),
                      static_cast<uint8_t>(capacity >> 16), static_cast<uint8_t>(capacity >> 24)};
        if (m_input.ConsumeIntegralInRange<int>(0, 7) == 0)
            payload.resize(m_input.ConsumeIntegralInRange<size_t>(1, payload.size()));
        return payload;
    }

    Bytes Framed(const Bytes& payload)
    {
        // Now and then the programmer's own address, which the programmer drops.
        uint8_t source = m_input.ConsumeIntegralInRange<int>(0, 15) == 0 ? PROGRAMMER_ADDRESS : ADDRESS;
        return BuildFrame(payload, PROGRAMMER_ADDRESS, source);
    }

    // The device's bytes, in small pieces, each followed by what the programmer wrote and
    // the line's echo of it.
    void Say(const Bytes& bytes)
    {
        m_last = bytes;
        Deliver(bytes);
    }

    void Deliver(const Bytes& bytes)
    {
        for (size_t at = 0; at < bytes.size(); at += CHUNK) {
            size_t count = std::min(CHUNK, bytes.size() - at);
            m_protocol.OnBytesReceived("fuzz", bytes.data() + at, count);
            Collect();
        }
    }

    void Pass(int ms)
    {
        // In steps, so that every timer runs at its time.
        for (int left = ms; left >= 0; left -= 10) {
            m_now += std::chrono::milliseconds(std::min(left, 10));
            m_protocol.RunTimers();
            Collect();
            if (left == 0)
                break;
        }
    }

    // Takes what the programmer wrote and what it reported, checks them, and feeds the
    // echo back.
    void Collect()
    {
        Bytes written = TheLine().Drain();
        if (!written.empty()) {
            CHECK(m_transfer.bActive);
            Observe(written);
        }
        CheckReports();
        if (m_bEcho && !written.empty() && m_nEchoed < ECHO_BUDGET) {
            m_nEchoed += written.size();
            Deliver(written);
        }
    }

    void Observe(const Bytes& written)
    {
        Transfer& t = m_transfer;
        size_t at = 0;
        size_t skip = std::min(t.nStartLeft, written.size());
        t.nStartLeft -= skip;
        at += skip;
        t.pending.insert(t.pending.end(), written.begin() + static_cast<ptrdiff_t>(at), written.end());
        // Frames follow one another: a count, that many data bytes and their checksum, or
        // the closing frame 00 00.
        for (;;) {
            if (t.pending.size() < 2)
                return;
            size_t count = t.pending[0] | t.pending[1] << 8;
            if (count == 0) {
                CHECK(!t.bClosingSent);
                CHECK(t.nSent == t.data.size());
                t.bClosingSent = true;
                t.pending.erase(t.pending.begin(), t.pending.begin() + 2);
                continue;
            }
            CHECK(!t.bClosingSent);
            CHECK(count <= MAX_BLOCK_DATA);
            if (t.pending.size() < count + 4)
                return;
            CHECK(t.nSent + count <= t.data.size());
            CHECK(std::equal(t.pending.begin() + 2, t.pending.begin() + 2 + static_cast<ptrdiff_t>(count),
                             t.data.begin() + t.nSent));
            uint16_t sum = FrameChecksum({t.pending.data() + 2, count});
            CHECK((t.pending[2 + count] | t.pending[3 + count] << 8) == sum);
            t.nSent += static_cast<uint32_t>(count);
            t.pending.erase(t.pending.begin(), t.pending.begin() + static_cast<ptrdiff_t>(count + 4));
        }
    }

    void CheckReports()
    {
        std::vector<TransferOutcome> outcomes = m_events.outcomes;
        std::vector<std::string> lines = m_events.lines;
        for (; m_nOutcomesSeen < outcomes.size(); ++m_nOutcomesSeen) {
            TransferOutcome outcome = outcomes[m_nOutcomesSeen];
            CHECK(m_transfer.bActive);
            if (!IsFinalOutcome(outcome))
                continue;
            m_transfer.bActive = false;
            CHECK(m_transfer.pending.empty() && m_transfer.nStartLeft == 0);
            CHECK(TheLine().Speed() == SELECTED_SPEED);
            CHECK(!m_protocol.TransferRunning());
            if (outcome != OUTCOME_OK && outcome != OUTCOME_ENDED_EARLY)
                continue;
            // Only a transfer that sent everything is a full success.
            const bool bEarly = !m_transfer.bClosingSent && m_transfer.nSent < m_transfer.data.size();
            CHECK(bEarly == (outcome == OUTCOME_ENDED_EARLY));
            const std::string size = std::to_string(m_transfer.data.size());
            const std::string sent = bEarly ? std::to_string(m_transfer.nSent) + " of " + size : size;
            auto ok = std::find(lines.begin() + static_cast<ptrdiff_t>(m_nLinesSeen), lines.end(),
                                "Programming ok. " + sent + " bytes.");
            CHECK(ok != lines.end());
            if (bEarly) {
                CHECK(ok + 1 != lines.end());
                CHECK(ok[1] == "The device ended programming early: " + sent + " bytes were sent.");
            }
        }
        m_nLinesSeen = lines.size();
        // No success is logged without being reported, late answers included.
        auto successes = std::count_if(lines.begin(), lines.end(),
                                       [](const std::string& line) { return line.starts_with("Programming ok."); });
        CHECK(successes == std::count(outcomes.begin(), outcomes.end(), OUTCOME_OK) +
                               std::count(outcomes.begin(), outcomes.end(), OUTCOME_ENDED_EARLY));
    }

    FuzzedDataProvider& m_input;
    Clock::time_point m_now;
    Events m_events;
    CDeviceProtocol m_protocol;
    Transfer m_transfer;
    bool m_bEcho = true;
    size_t m_nEchoed = 0;
    size_t m_nOutcomesSeen = 0;
    size_t m_nLinesSeen = 0;
    Bytes m_last;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    Harness harness(input);
    harness.Run();
    return 0;
}
