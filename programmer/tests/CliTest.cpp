/*
 * Runs the kestova-cli program as a child process against a simulated device line on a pty, or
 * against the standalone simulator through a link, and checks the exit code, stdout, stderr and
 * what the simulator heard or received. CliTest starts a fresh simulator on each StartLine call,
 * and Cli runs the program with a 20-second limit. LogTexts strips the time stamps from output
 * lines so they can be compared exactly. The cases cover find, program, send, usage and help, file
 * checks, port-opening errors and how a transfer's end sets the exit status.
 */
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "ProtocolFixture.h"
#include "programmer/ProgramImage.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr auto CHILD_LIMIT = 20s;
// Used only when the tests run as root, to run the program as a user other than the owner of the
// pty.
constexpr uid_t NOBODY = 65534;

// kestova-cli run against the simulator.
class CliTest : public testing::Test {
protected:
    void StartLine(std::vector<devsim::DeviceConfig> devices)
    {
        devsim::SimulatorOptions options;
        options.devices = std::move(devices);
        options.lifetime = 60s;
        m_simulator = std::make_unique<devsim::CDeviceSimulator>(options);
        std::string error;
        ASSERT_TRUE(m_simulator->Start(error)) << error;
    }

    ChildResult Cli(std::vector<std::string> args)
    {
        return RunChild(KESTOVA_CLI, args, CHILD_LIMIT);
    }

    std::string Port() const { return m_simulator->PortPath(); }

    std::unique_ptr<devsim::CDeviceSimulator> m_simulator;
    CTempFolder m_folder;
};

// The lines of a text, each without its time stamp; fails on a line without one.
std::vector<std::string> LogTexts(const std::string& out)
{
    // Each line must begin with a two-digit hh:mm:ss stamp and one space; group 1 is the text
    // after it.
    static const std::regex stamped(R"(^\d\d:\d\d:\d\d (.*)$)");
    std::vector<std::string> texts;
    size_t start = 0;
    // A last line with no newline is taken whole; unlike ReadTable, this is not reported as a
    // failure.
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        std::string line = out.substr(start, end - start);
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, stamped)) << "not a log line: " << line;
        // When a line does not match, the whole line is kept so that the comparison shows it.
        texts.push_back(match.size() > 1 ? match[1].str() : line);
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return texts;
}

TEST_F(CliTest, FindPrintsOneLinePerDevice)
{
    StartLine({Device(5, "Lamp"), Device(7, "Pump")});
    ChildResult found = Cli({"find", "--port", Port()});
    EXPECT_EQ(found.nExitCode, 0) << found.strErr;
    EXPECT_EQ(found.strOut, "5 Lamp\n7 Pump\n");
}

TEST_F(CliTest, FindWithNoAnswerFails)
{
    devsim::DeviceConfig silent = Device(5);
    silent.nFault = devsim::FAULT_SILENT;
    StartLine({silent});
    // Covers the "--port=" form, and shows that the requested speed reaches the line even when
    // nobody answers.
    ChildResult found = Cli({"find", "--port=" + Port(), "--baud", "9600"});
    EXPECT_EQ(found.nExitCode, 1);
    EXPECT_EQ(found.strOut, "");
    EXPECT_EQ(m_simulator->LineSpeed(), 9600u);
}

// For a .psnd file the device holds the bytes p, s, n, d and 0 followed by the file; device 9
// accepts only the name psnd, so the .evc profile made with the name Hall is refused with exit
// code 1.
TEST_F(CliTest, ProgramSendsTheImageAndExitsByTheOutcome)
{
    Bytes container = MakeImage("", 5000);
    container.erase(container.begin());
    std::string sound = m_folder.Path("voice.psnd");
    WriteFile(sound, container);
    Bytes profile = MakeImage("Hall", 3000);
    std::string compiled = m_folder.Path("hall.evc");
    WriteFile(compiled, profile);

    devsim::DeviceConfig picky = Device(9);
    picky.acceptedNames = {"psnd"};
    StartLine({Device(5), picky});

    ChildResult sent = Cli({"program", "--port", Port(), "--address", "5", "--baud", "9600", sound});
    EXPECT_EQ(sent.nExitCode, 0) << sent.strErr;
    EXPECT_EQ(LogTexts(sent.strOut), (std::vector<std::string>{"Start programming: " + sound,
                                                               "Programming ok. 5000 bytes."}));
    EXPECT_EQ(sent.strErr, "") << "no progress bar when stderr is no terminal";
    Bytes expected{'p', 's', 'n', 'd', 0};
    expected.insert(expected.end(), container.begin(), container.end());
    ASSERT_EQ(m_simulator->Programs().size(), 1u);
    EXPECT_EQ(m_simulator->Programs()[0].Image(), expected);

    ChildResult refused = Cli({"program", "--port", Port(), "--address", "9", compiled});
    EXPECT_EQ(refused.nExitCode, 1);
    EXPECT_EQ(LogTexts(refused.strOut), (std::vector<std::string>{"Start programming: " + compiled,
                                                                  "Device not supported this program."}));
}

// Each of these paths is refused before anything goes on the line: stdout carries the "Can't open"
// line and stderr the reason, and the simulator must have heard nothing.
TEST_F(CliTest, ProgramSendsOnlyRegularFilesReadCompletely)
{
    StartLine({Device(5)});
    std::string fifo = m_folder.Path("pipe.evc");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a FIFO", fifo, "not a regular file"},
        {"a folder", m_folder.Path(""), "Is a directory"},
        {"a missing file", m_folder.Path("none.evc"), "No such file or directory"},
    };
    for (const Case& c : cases) {
        ChildResult result = Cli({"program", "--port", Port(), "--address", "5", c.path});
        EXPECT_EQ(result.nExitCode, 1) << c.name;
        EXPECT_EQ(LogTexts(result.strOut), std::vector<std::string>{"Can't open: " + c.path}) << c.name;
        EXPECT_NE(result.strErr.find(c.reason), std::string::npos) << c.name << ": " << result.strErr;
    }
    EXPECT_TRUE(m_simulator->Heard().empty());
}

TEST_F(CliTest, SendPrintsTheAnswersOfOneSecond)
{
    StartLine({Device(5)});
    ChildResult sent = Cli({"send", "--port", Port(), "--address", "5", "Привет,", "мир"});
    EXPECT_EQ(sent.nExitCode, 0) << sent.strErr;
    EXPECT_EQ(LogTexts(sent.strOut), std::vector<std::string>{"№5 > got: Привет, мир"});
}

// Usage errors exit with 2, print the usage on stderr and nothing on stdout; the cases include an
// address of 300, a word as an address, a repeated address, a trailing comma, --all mixed with
// --address, a baud of 12345 and options that the command does not take.
TEST_F(CliTest, BadUsageExitsWithTwo)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"erase", "--port", "/dev/null"},
        {"find"},
        {"find", "--port", "/dev/ttyS0", "extra"},
        {"program", "--port", "/dev/ttyS0", "file.evc"},
        {"program", "--port", "/dev/ttyS0", "--address", "300", "file.evc"},
        {"program", "--port", "/dev/ttyS0", "--address", "five", "file.evc"},
        {"program", "--port", "/dev/ttyS0", "--address", "5"},
        {"send", "--port", "/dev/ttyS0", "--address", "5"},
        {"find", "--port", "/dev/ttyS0", "--baud", "12345"},
        {"find", "--port", "/dev/ttyS0", "--speed", "9600"},
        {"find", "--port"},
        {"program", "--port", "/dev/ttyS0", "--address", "5,5", "file.evc"},
        {"program", "--port", "/dev/ttyS0", "--address", "5,", "file.evc"},
        {"program", "--port", "/dev/ttyS0", "--address", "1,300", "file.evc"},
        {"program", "--port", "/dev/ttyS0", "--all", "--address", "5", "file.evc"},
        {"program", "--port", "/dev/ttyS0", "--all=yes", "file.evc"},
        {"program", "--port", "/dev/ttyS0", "--address", "5", "--json", "file.evc"},
        {"find", "--port", "/dev/ttyS0", "--all"},
        {"find", "--port", "/dev/ttyS0", "--stop-on-error"},
        {"send", "--port", "/dev/ttyS0", "--address", "5,7", "hello"},
        {"send", "--port", "/dev/ttyS0", "--all", "hello"},
    };
    for (const auto& args : cases) {
        ChildResult result = Cli(args);
        std::string line;
        // Joins the arguments so that a failure names the case.
        for (const std::string& arg : args)
            line += arg + " ";
        EXPECT_EQ(result.nExitCode, 2) << line;
        EXPECT_NE(result.strErr.find("usage: kestova-cli"), std::string::npos) << line;
        EXPECT_EQ(result.strOut, "") << line;
    }
}

// Help goes to stdout with exit code 0, whatever the command and even after other options.
TEST_F(CliTest, HelpPrintsTheUsageOnStdout)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"-h"},
        {"find", "--help"},
        {"program", "--help"},
        {"send", "--port", "/dev/ttyS0", "-h"},
        {"erase", "--help"},
    };
    for (const auto& args : cases) {
        ChildResult result = Cli(args);
        EXPECT_EQ(result.nExitCode, 0) << args.back();
        EXPECT_TRUE(result.strOut.starts_with("usage: kestova-cli find")) << result.strOut;
        EXPECT_NE(result.strOut.find("Exit status"), std::string::npos);
        EXPECT_EQ(result.strErr, "");
    }
    // The exit code of 2 here comes from the missing port, as in the port-opening test below, and
    // shows that the text was not taken as a request for help.
    ChildResult text = Cli({"send", "--port", "/dev/ttyS-missing", "--address", "5", "--", "--help"});
    EXPECT_EQ(text.nExitCode, 2) << "after --, --help is a text to send";
    EXPECT_EQ(text.strOut, "");
}

TEST_F(CliTest, TheExitStatusFollowsHowTheDeviceEndedTheTransfer)
{
    struct Case {
        const char* name;
        const char* settings;
        int nExitCode;
        std::vector<std::string> lines;  // after "Start programming: ..."
    };
    // An early end exits with 1 even though an "ok" line with the partial count is printed first.
    const std::vector<Case> cases = {
        {"an error after a block frame", "fault=block-error:2", 1, {"Error programming blok"}},
        {"an early end: a partial image is not programmed", "fault=early-done:2", 1,
         {"Programming ok. 256 of 1000 bytes.", "The device ended programming early: 256 of 1000 bytes were sent."}},
        {"blocks of 0 bytes", "block=0", 1, {"Error. The device asked for blocks of 0 bytes."}},
        {"a whole transfer", "block=128", 0, {"Programming ok. 1000 bytes."}},
    };
    const std::string file = m_folder.Path("dev.evc");
    WriteFile(file, MakeImage("main", 1000));
    for (const Case& c : cases) {
        devsim::DeviceConfig device = Device(5);
        std::string error;
        ASSERT_TRUE(devsim::ParseDeviceSettings(c.settings, device, error)) << error;
        // Keeps address 5 whatever the settings string sets.
        device.nAddress = 5;
        StartLine({device});
        ChildResult result = Cli({"program", "--port", Port(), "--address", "5", "--baud", "9600", file});
        EXPECT_EQ(result.nExitCode, c.nExitCode) << c.name << result.strErr;
        std::vector<std::string> expected{"Start programming: " + file};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(LogTexts(result.strOut), expected) << c.name;
        EXPECT_EQ(m_simulator->LineSpeed(), 9600u) << c.name;
        m_simulator->Stop();
    }
}

// Sparse files: 0x100000000 is 4294967296, one over the 4294967295 limit, and 5 GiB is 5368709120
// bytes; the size must be refused from the file's length alone, with nothing heard on the line.
TEST_F(CliTest, AFileTooLongForAnyDeviceIsRefusedBeforeItIsRead)
{
    StartLine({Device(5)});
    struct Case {
        const char* name;
        std::string file;
        uint64_t nSize;
    };
    // Sparse files: nothing of them is on disk, and nothing may be read.
    const std::vector<Case> cases = {
        {"a sound container one byte over 32 bits", m_folder.Path("big.psnd"), 0x100000000},
        {"a compiled profile of 5 GiB", m_folder.Path("big.evc"), 5ull << 30},
    };
    for (const Case& c : cases) {
        WriteFile(c.file, {});
        // Truncating the empty file sets its length without writing data.
        ASSERT_EQ(truncate(c.file.c_str(), static_cast<off_t>(c.nSize)), 0) << c.name;
        ChildResult result = Cli({"program", "--port", Port(), "--address", "5", c.file});
        EXPECT_EQ(result.nExitCode, 1) << c.name;
        EXPECT_EQ(LogTexts(result.strOut),
                  std::vector<std::string>{"Error. File very long: " + c.file + ": " + std::to_string(c.nSize) +
                                           " bytes; no device takes more than 4294967295 bytes of data."})
            << c.name;
    }
    EXPECT_TRUE(m_simulator->Heard().empty());
}

TEST_F(CliTest, APortThatCannotBeOpenedGivesTheReasonAndAHint)
{
    StartLine({Device(5)});
    struct Case {
        const char* name;
        std::string port;
        std::optional<uid_t> user;
        std::string reason;
        std::string hint;
    };
    std::vector<Case> cases = {
        {"a missing port", "/dev/ttyUSB-missing", std::nullopt, "No such file or directory",
         "/dev/serial/by-id/"},
    };
    // The pty belongs to this user: another user is denied it. That user runs a
    // copy of the program from a folder it may enter, wherever the build lies.
    std::string program = KESTOVA_CLI;
    // Only root can run a child as another user, so the permission case is added only then: the
    // pty is made owner-only and the program is copied into a folder that user may enter and run
    // from.
    if (getuid() == 0) {
        chmod(m_simulator->SlavePath().c_str(), 0600);
        std::string copy = m_folder.Path("kestova-cli");
        std::filesystem::copy_file(KESTOVA_CLI, copy);
        chmod(std::filesystem::path(copy).parent_path().c_str(), 0755);
        chmod(copy.c_str(), 0755);
        program = copy;
        cases.push_back({"a port the user may not open", m_simulator->SlavePath(), NOBODY,
                         "Permission denied", "dialout"});
    }
    for (const Case& c : cases) {
        // A port that cannot be opened gives exit code 2, the opening error, the port with its
        // reason, and a hint.
        ChildResult result = RunChild(program, {"find", "--port", c.port}, CHILD_LIMIT, c.user);
        EXPECT_EQ(result.nExitCode, 2) << c.name;
        EXPECT_NE(result.strErr.find("Com port opening ERROR"), std::string::npos) << c.name;
        EXPECT_NE(result.strErr.find(c.port + ": " + c.reason), std::string::npos) << c.name << result.strErr;
        EXPECT_NE(result.strErr.find(c.hint), std::string::npos) << c.name << result.strErr;
    }

    // OpenPort takes exclusive mode and an exclusive flock, and maps a held lock to EBUSY, so the
    // child's open fails as busy while holder lives; its destructor closes the port at the end.
    kestova::CSerialChannel holder;
    ASSERT_TRUE(holder.OpenPort(Port(), nullptr, true, true, 115200));
    ChildResult busy = Cli({"find", "--port", Port()});
    EXPECT_EQ(busy.nExitCode, 2);
    EXPECT_NE(busy.strErr.find("Device or resource busy"), std::string::npos) << busy.strErr;
    EXPECT_NE(busy.strErr.find("another program"), std::string::npos) << busy.strErr;
}

// Runs the standalone simulator with a single device and --output, then finds it, programs it, and
// compares the written file with the profile that was sent.
TEST(DevsimProgram, ServesTheCliThroughALinkAndWritesWhatItReceived)
{
    CTempFolder folder;
    std::string link = folder.Path("port");
    std::string output = folder.Path("received.img");
    CBackgroundChild simulator(KESTOVA_DEVSIM, {"--link", link, "--output", output, "--seconds", "30",
                                                "--device", "address=3,name=Bell,block=64,verify=50"});
    for (int i = 0; i < 5000 && access(link.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(access(link.c_str(), F_OK), 0);

    ChildResult found = RunChild(KESTOVA_CLI, {"find", "--port", link}, CHILD_LIMIT);
    EXPECT_EQ(found.strOut, "3 Bell\n");

    Bytes profile = MakeImage("Bell", 700);
    std::string file = folder.Path("bell.evc");
    WriteFile(file, profile);
    ChildResult sent = RunChild(KESTOVA_CLI, {"program", "--port", link, "--address", "3", file}, CHILD_LIMIT);
    EXPECT_EQ(sent.nExitCode, 0) << sent.strOut << sent.strErr;
    for (int i = 0; i < 5000 && access(output.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(1ms);
    Bytes received;
    std::string reason;
    ASSERT_TRUE(kestova::ReadRegularFile(output, received, reason)) << reason;
    EXPECT_EQ(received, profile);

    EXPECT_EQ(simulator.Stop(), 0);
    // The simulator removes its link when it stops.
    EXPECT_NE(access(link.c_str(), F_OK), 0) << "the link goes with the simulator";
}

}  // namespace
