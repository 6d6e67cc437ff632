// kestova-cli programming one file into several devices on one line, and find --json.

#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "ProtocolFixture.h"
#include "programmer/ProgramImage.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr auto CHILD_LIMIT = 30s;
// Size of the image data; the fault cases expect 256 of these 1000 bytes to have been sent.
constexpr size_t DATA_SIZE = 1000;
// Exact first line of the table, tab-separated; ReadTable fails without it, so even a run where no
// device answers must print this header.
const std::string TABLE_HEADER = "address\tname\tstatus\tresult\tbytes\tseconds";

// One row of the summary table without its seconds.
struct Row {
    // Fields keep the printed text, so the bytes column is compared as a string and converted only
    // when checking what a device received.
    std::string strAddress, strName, strStatus, strResult, strBytes;
    bool operator==(const Row&) const = default;
};

// Lets gtest print a Row in failure messages, its five fields joined by '|'; found by
// argument-dependent lookup because it shares Row's namespace.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.strAddress << '|' << row.strName << '|' << row.strStatus << '|' << row.strResult << '|'
         << row.strBytes;
}

// The rows of a table that stdout holds alone; every line has six fields and the seconds
// two decimals.
std::vector<Row> ReadTable(const std::string& out)
{
    // Static so the pattern is compiled once; regex_match needs the whole field to match, so "1.5"
    // and "1.500" both fail.
    static const std::regex seconds(R"(\d+\.\d\d)");
    std::vector<Row> rows;
    std::vector<std::string> lines;
    // A last line with no newline is reported but still kept: substr with npos takes the rest, and
    // start jumps to the end, which ends the loop.
    for (size_t start = 0; start < out.size();) {
        size_t end = out.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "an unfinished line: " << out.substr(start);
        lines.push_back(out.substr(start, end - start));
        start = end == std::string::npos ? out.size() : end + 1;
    }
    if (lines.empty() || lines[0] != TABLE_HEADER) {
        ADD_FAILURE() << "no table header: " << out;
        return rows;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields;
        // Splits on every tab; when find gives npos the rest of the line becomes the last field,
        // so five tabs give six fields and an empty field stays empty.
        for (size_t start = 0;;) {
            size_t tab = lines[i].find('\t', start);
            fields.push_back(lines[i].substr(start, tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        // A malformed row is reported and dropped, which also makes the test's row comparison
        // fail.
        if (fields.size() != 6) {
            ADD_FAILURE() << "not six fields: " << lines[i];
            continue;
        }
        EXPECT_TRUE(std::regex_match(fields[5], seconds)) << lines[i];
        // The seconds field is checked only for its form and left out, as it differs from run to
        // run.
        rows.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
    }
    return rows;
}

class CliManyTest : public testing::Test {
protected:
    // Parses each settings string into its own DeviceConfig; a failed ASSERT returns from this
    // helper only, so m_simulator is left as it was.
    void StartLine(const std::vector<std::string>& settings)
    {
        devsim::SimulatorOptions options;
        for (const std::string& s : settings) {
            devsim::DeviceConfig& device = options.devices.emplace_back();
            std::string error;
            ASSERT_TRUE(devsim::ParseDeviceSettings(s, device, error)) << error;
        }
        StartLine(std::move(options.devices));
    }

    void StartLine(std::vector<devsim::DeviceConfig> devices)
    {
        devsim::SimulatorOptions options;
        options.devices = std::move(devices);
        options.lifetime = 60s;
        // Replacing the pointer destroys the previous case's simulator, which the test loop has
        // already stopped.
        m_simulator = std::make_unique<devsim::CDeviceSimulator>(options);
        std::string error;
        ASSERT_TRUE(m_simulator->Start(error)) << error;
    }

    std::string Port() const { return m_simulator->PortPath(); }

    std::unique_ptr<devsim::CDeviceSimulator> m_simulator;
    CTempFolder m_folder;
};

TEST_F(CliManyTest, EachDeviceIsProgrammedInTurnAndNamedInTheTable)
{
    const std::string ok = "Programming ok. 1000 bytes.";
    // The bytes column counts what the device received; a skipped device or an address nobody
    // answers at shows 0.
    struct Case {
        const char* name;
        std::vector<std::string> devices;  // simulator settings
        std::vector<std::string> args;     // the choice of devices
        int nExitCode;
        std::vector<Row> rows;
        std::string strErr;
    };
    // The exit code is 0 only when every chosen device was programmed; a failure, a skip or no
    // answer at all gives 1.
    const std::vector<Case> cases = {
        {"a list, the middle device failing: the one after it is still programmed",
         {"address=3,name=Hall", "address=5,name=Lamp,fault=block-error:2", "address=7,name=Pump"},
         {"--address", "3,5,7"},
         1,
         {{"3", "Hall", "ok", ok, "1000"},
          {"5", "Lamp", "failed", "Error programming blok", "256"},
          {"7", "Pump", "ok", ok, "1000"}},
         ""},
        {"every device that answers, by address",
         {"address=7,name=Pump", "address=3,name=Hall,block=64", "address=5,name=Lamp,verify=50"},
         {"--all"},
         0,
         {{"3", "Hall", "ok", ok, "1000"}, {"5", "Lamp", "ok", ok, "1000"}, {"7", "Pump", "ok", ok, "1000"}},
         ""},
        {"--stop-on-error leaves the devices after a failure untried",
         {"address=3,name=Hall", "address=5,name=Lamp,fault=stop-after:1", "address=7,name=Pump"},
         {"--address", "3,5,7", "--stop-on-error"},
         1,
         {{"3", "Hall", "ok", ok, "1000"},
          {"5", "Lamp", "failed", "Device not programming", "256"},
          {"7", "Pump", "skipped", "-", "0"}},
         ""},
        {"an early end is no full success",
         {"address=3,name=Hall", "address=5,name=Lamp,fault=early-done:2"},
         {"--all"},
         1,
         {{"3", "Hall", "ok", ok, "1000"},
          {"5", "Lamp", "failed", "The device ended programming early: 256 of 1000 bytes were sent.", "256"}},
         ""},
        {"a failing first device, and a listed address nobody answers at",
         {"address=5,name=Lamp,fault=verify-error", "address=3,name=Hall"},
         {"--address", "5,9,3"},
         1,
         {{"5", "Lamp", "failed", "Verify ERROR.", "1000"},
          {"9", "-", "failed", "Device not found", "0"},
          {"3", "Hall", "ok", ok, "1000"}},
         ""},
        {"one address with --summary", {"address=5,name=Lamp"}, {"--address", "5", "--summary"}, 0,
         {{"5", "Lamp", "ok", ok, "1000"}}, ""},
        {"--all with nobody answering", {"address=5,fault=silent"}, {"--all"}, 1, {},
         "kestova-cli: no device answered\n"},
    };
    // The received data is the file without its first five bytes, while Image() of a closed
    // transfer is the whole file again.
    const Bytes profile = MakeImage("main", DATA_SIZE);
    const Bytes data(profile.begin() + 5, profile.end());
    const std::string file = m_folder.Path("dev.evc");
    WriteFile(file, profile);
    // Each case gets a new simulator and stops it at the end, so Programs() holds only that case's
    // transfers.
    for (const Case& c : cases) {
        StartLine(c.devices);
        std::vector<std::string> args{"program", "--port", Port(), "--baud", "9600"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(file);
        ChildResult result = RunChild(KESTOVA_CLI, args, CHILD_LIMIT);
        EXPECT_EQ(result.nExitCode, c.nExitCode) << c.name;
        EXPECT_EQ(ReadTable(result.strOut), c.rows) << c.name << "\n" << result.strOut;
        EXPECT_EQ(result.strErr, c.strErr) << c.name << ": no progress when stderr is no terminal";
        // Each run passes --baud 9600, and the line must still be at that speed after the child
        // has exited.
        EXPECT_EQ(m_simulator->LineSpeed(), 9600u) << c.name;

        // Each device holds what the table says was sent to it, and only that.
        const std::vector<devsim::ReceivedProgram> programs = m_simulator->Programs();
        // Rows are matched to transfers by address as text, so the row's "5" finds programs whose
        // nAddress is 5.
        for (const Row& row : c.rows) {
            std::vector<devsim::ReceivedProgram> received;
            for (const devsim::ReceivedProgram& program : programs) {
                if (std::to_string(program.nAddress) == row.strAddress)
                    received.push_back(program);
            }
            std::string context = std::string(c.name) + ", device " + row.strAddress;
            // A skipped device and an address nobody answers at must have received nothing.
            if (row.strStatus == "skipped" || row.strBytes == "0") {
                EXPECT_TRUE(received.empty()) << context;
                continue;
            }
            // Exactly one transfer per address; a second attempt at the same device would fail
            // here.
            ASSERT_EQ(received.size(), 1u) << context;
            size_t sent = std::stoul(row.strBytes);
            ASSERT_LE(sent, data.size()) << context;
            // The received data must be exactly the leading bytes the table names: 256 for a
            // failed device means data[0..256), in order.
            EXPECT_EQ(received[0].data, Bytes(data.begin(), data.begin() + static_cast<ptrdiff_t>(sent))) << context;
            // Only a transfer reported as ok must be closed, and it must rebuild the file byte for
            // byte.
            if (row.strStatus == "ok") {
                EXPECT_TRUE(received[0].bClosed) << context;
                EXPECT_EQ(received[0].Image(), profile) << context;
            }
        }
        m_simulator->Stop();
    }
}

// The names are read back through jq, so they pass only if the JSON escapes quotes and backslashes
// and carries the raw bytes in a form jq turns back into the same text.
TEST_F(CliManyTest, FindJsonReadsBackAsTheNamesTheDevicesSent)
{
    // Names with JSON's special characters and code page 1251 text.
    StartLine({Device(5, "Lamp \"A\" \\ 1"), Device(7, "Pump/B"), Device(9, "\xCD\xE0\xF1\xEE\xF1")});
    ChildResult found = RunChild(KESTOVA_CLI, {"find", "--port", Port(), "--json"}, CHILD_LIMIT);
    EXPECT_EQ(found.nExitCode, 0) << found.strErr;
    const std::string json = m_folder.Path("found.json");
    WriteFile(json, Bytes(found.strOut.begin(), found.strOut.end()));
    // With -r each string is printed raw, one "address=name" line per array element, in the order
    // the array holds them.
    ChildResult read = RunChild(JQ_PROGRAM, {"-r", R"jq(.[] | "\(.address)=\(.name)")jq", json}, CHILD_LIMIT);
    EXPECT_EQ(read.nExitCode, 0) << read.strErr << found.strOut;
    EXPECT_EQ(read.strOut, "5=Lamp \"A\" \\ 1\n7=Pump/B\n9=Насос\n");
    m_simulator->Stop();

    // With the only device silent, find exits with 1 but must still print an empty JSON array.
    devsim::DeviceConfig silent = Device(5);
    silent.nFault = devsim::FAULT_SILENT;
    StartLine({silent});
    ChildResult none = RunChild(KESTOVA_CLI, {"find", "--port", Port(), "--json"}, CHILD_LIMIT);
    EXPECT_EQ(none.nExitCode, 1);
    EXPECT_EQ(none.strOut, "[]\n") << "an empty list still parses";
}

// Runs the standalone simulator, which serves the line through a link path and writes each closed
// transfer to a device-<address>.img file in the output folder.
TEST(DevsimProgram, KeepsEachDevicesImageOfARunThroughALink)
{
    CTempFolder folder;
    std::string link = folder.Path("port");
    std::string images = folder.Path("");
    CBackgroundChild simulator(KESTOVA_DEVSIM, {"--link", link, "--output-dir", images, "--seconds", "30",
                                                "--device", "address=3,name=Hall",
                                                "--device", "address=5,name=Lamp,fault=block-error:2",
                                                "--device", "address=7,name=Pump,block=64"});
    // Waits up to about five seconds, 1 ms at a time, for the simulator to create the link.
    for (int i = 0; i < 5000 && access(link.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(access(link.c_str(), F_OK), 0);

    Bytes profile = MakeImage("Bell", 700);
    std::string file = folder.Path("bell.evc");
    WriteFile(file, profile);
    // No --baud is given here; device 5's block-error fault makes the exit code 1.
    ChildResult sent = RunChild(KESTOVA_CLI, {"program", "--port", link, "--all", file}, CHILD_LIMIT);
    EXPECT_EQ(sent.nExitCode, 1) << sent.strOut << sent.strErr;
    std::vector<Row> rows = ReadTable(sent.strOut);
    ASSERT_EQ(rows.size(), 3u) << sent.strOut;
    // Joining the three statuses checks their order and their values in one comparison.
    EXPECT_EQ(rows[0].strStatus + rows[1].strStatus + rows[2].strStatus, "okfailedok");

    // The failed transfer never closes; the one after it is kept all the same.
    std::string last = images + "device-7.img";
    // Waits for device 7's image, the last transfer of the run, before reading the files.
    for (int i = 0; i < 5000 && access(last.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(1ms);
    for (const char* name : {"device-3.img", "device-7.img"}) {
        Bytes received;
        std::string reason;
        ASSERT_TRUE(kestova::ReadRegularFile(images + name, received, reason)) << name << ": " << reason;
        EXPECT_EQ(received, profile) << name;
    }
    // Device 5 stopped in mid-transfer, so no image file may exist for it.
    EXPECT_NE(access((images + "device-5.img").c_str(), F_OK), 0);
    EXPECT_EQ(simulator.Stop(), 0);
}

}  // namespace
