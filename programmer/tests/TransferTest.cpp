/*
 * Checks the programming protocol against a simulated device line. Each test starts the line with
 * simulated devices, programs an image at an address, then compares what the simulator recorded
 * (block sizes, block speeds, rebuilt image, closing frame, line speed) with the lines, outcomes
 * and progress the protocol reported. The simulator keeps runs in order, so multi-case tests share
 * one started line and index Programs() by case number.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProtocolFixture.h"
#include "programmer/ProgramImage.h"

using namespace kestova;

namespace {

using Bytes = std::vector<uint8_t>;
using TransferTest = ProtocolFixture;

TEST_F(TransferTest, ProgramsCompiledProfilesAndSoundContainersExactly)
{
    CTempFolder folder;
    Bytes profile = MakeImage("Kitchen", 3000);
    Bytes container = MakeImage("", 2500);
    // Erasing the first byte of an image with an empty title leaves 2500 bytes of plain data, used
    // as the sound file's content.
    container.erase(container.begin());
    // A sound file is expected to go out as an image titled psnd followed by the file's bytes
    // unchanged, while a compiled profile goes out exactly as read.
    Bytes sound_image = MakeImage("psnd", 0);
    sound_image.insert(sound_image.end(), container.begin(), container.end());
    struct Case {
        const char* name;
        std::string file;
        Bytes content;
        Bytes image;
        size_t nDataSize;
    };
    const std::vector<Case> cases = {
        {"a compiled profile, its title the program name", "dev.evc", profile, profile, 3000},
        {"a sound container behind the name psnd", "sounds.psnd", container, sound_image, 2500},
    };
    StartLine({Device(5, "Lamp")});
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::string path = folder.Path(c.file);
        WriteFile(path, c.content);
        Bytes file;
        std::string reason;
        ASSERT_TRUE(ReadRegularFile(path, file, reason)) << reason;
        Bytes image = MakeProgramImage(path, file);
        EXPECT_EQ(image, c.image) << c.name;

        m_protocol->SetPathText(path);
        EXPECT_EQ(Program(image, 5), OUTCOME_OK) << c.name;
        auto programs = m_simulator->Programs();
        // Runs accumulate in the simulator, so case i is run number i + 1.
        ASSERT_EQ(programs.size(), i + 1) << c.name;
        EXPECT_TRUE(programs[i].bClosed) << c.name;
        EXPECT_EQ(programs[i].Image(), c.image) << c.name;
        EXPECT_TRUE(HasLine("Start programming: " + path)) << c.name;
        EXPECT_TRUE(HasLine("Programming ok. " + std::to_string(c.nDataSize) + " bytes.")) << c.name;
    }
    // After every transfer the line is back at the speed selected when it was started.
    EXPECT_EQ(m_simulator->LineSpeed(), SELECTED_SPEED);
}

TEST_F(TransferTest, BlocksFollowTheAnnouncedBlockSize)
{
    struct Case {
        const char* name;
        uint16_t nBlockSize;
        uint8_t nSpeedFlag;
        size_t nDataSize;
        std::vector<uint16_t> blocks;
        // The speed the simulator saw for every block: flag 2 gives 115200, flag 0 the line's
        // selected speed.
        uint32_t nBlockSpeed;
    };
    // The last block holds the rest: 300 bytes in 128-byte blocks are 128, 128 and 300 - 256 = 44.
    // An announced 2000 is capped at 996, so 2500 bytes become 996, 996 and 2500 - 1992 = 508.
    const std::vector<Case> cases = {
        {"exactly three blocks, then the closing frame", 128, 2, 384, {128, 128, 128}, 115200},
        {"a shorter last block", 128, 2, 300, {128, 128, 44}, 115200},
        {"speed flag 0 keeps the selected speed", 100, 0, 250, {100, 100, 50}, SELECTED_SPEED},
        {"a block size above 996 gives 996-byte blocks", 2000, 2, 2500, {996, 996, 508}, 115200},
        {"a single byte", 16, 2, 1, {1}, 115200},
    };
    std::vector<devsim::DeviceConfig> devices;
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each case gets its own device at address 10 + i, so all devices are on one line before
        // any is programmed.
        devsim::DeviceConfig device = Device(static_cast<uint8_t>(10 + i));
        device.nBlockSize = cases[i].nBlockSize;
        device.nSpeedFlag = cases[i].nSpeedFlag;
        devices.push_back(device);
    }
    StartLine(devices);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Bytes image = MakeImage("main", c.nDataSize);
        EXPECT_EQ(Program(image, static_cast<uint8_t>(10 + i)), OUTCOME_OK) << c.name;
        auto program = m_simulator->Programs().at(i);
        EXPECT_EQ(program.blockSizes, c.blocks) << c.name;
        EXPECT_EQ(program.blockSpeeds, std::vector<uint32_t>(c.blocks.size(), c.nBlockSpeed)) << c.name;
        EXPECT_EQ(program.Image(), image) << c.name;
        // Whatever speed the blocks used, the line returns to the selected speed after each run.
        EXPECT_EQ(m_simulator->LineSpeed(), SELECTED_SPEED) << c.name;
    }
}

TEST_F(TransferTest, EchoIsDroppedWhateverTheDataLooksLike)
{
    // Block frames full of status values: any echo byte taken for a status would end or
    // derail the transfer.
    struct Case {
        const char* name;
        uint8_t nFill;
    };
    const std::vector<Case> cases = {
        {"STATUS_ERROR bytes", STATUS_ERROR},
        {"STATUS_NEXT bytes", STATUS_NEXT},
        {"STATUS_DONE bytes, which also begin a preamble", STATUS_DONE},
        {"STATUS_VERIFYING bytes", STATUS_VERIFYING},
    };
    StartLine({Device(5)});
    for (size_t i = 0; i < cases.size(); ++i) {
        Bytes image = MakeImage("main", 0);
        image.resize(image.size() + 700, cases[i].nFill);
        EXPECT_EQ(Program(image, 5), OUTCOME_OK) << cases[i].name;
        EXPECT_EQ(m_simulator->Programs().at(i).Image(), image) << cases[i].name;
    }
}

TEST_F(TransferTest, ProgressCountsTwentyByteUnitsUpToTheDataSize)
{
    devsim::DeviceConfig device = Device(5);
    device.nBlockSize = 100;
    StartLine({device});
    // 1010 data bytes in 100-byte blocks: ten full blocks, then one of 10.
    ASSERT_EQ(Program(MakeImage("main", 1010), 5), OUTCOME_OK);
    using Step = std::pair<uint32_t, uint32_t>;
    // Each pair is the total, then the count done, in 20-byte units. 1010 / 20 gives a total of
    // 50, and each 100-byte block adds 5. The last 10-byte block leaves the count at 50, so the
    // final step repeats.
    EXPECT_EQ(m_events.Progress(),
              (std::vector<Step>{{50, 5}, {50, 10}, {50, 15}, {50, 20}, {50, 25}, {50, 30},
                                 {50, 35}, {50, 40}, {50, 45}, {50, 50}, {50, 50}}));
}

TEST_F(TransferTest, AnEmptySoundContainerGetsItsClosingFrameAtOnce)
{
    StartLine({Device(5)});
    // A .psnd file with no bytes still gets the psnd title; having no data, it gets no block
    // frames, only the closing frame.
    Bytes image = MakeProgramImage("/x/empty.psnd", {});
    ASSERT_EQ(Program(image, 5), OUTCOME_OK);
    auto program = m_simulator->Programs().at(0);
    EXPECT_EQ(program.strName, "psnd");
    EXPECT_TRUE(program.blockSizes.empty());
    EXPECT_TRUE(program.bClosed);
    EXPECT_TRUE(HasLine("Programming ok. 0 bytes."));
}

TEST_F(TransferTest, VerificationIsAwaitedAfterTheClosingFrame)
{
    devsim::DeviceConfig device = Device(5);
    // A device that verifies for 300 ms after the closing frame makes the protocol report the wait
    // line before the result.
    device.nVerifyMs = 300;
    StartLine({device});
    ASSERT_EQ(Program(MakeImage("main", 400), 5), OUTCOME_OK);
    EXPECT_EQ(m_events.Lines(), (std::vector<std::string>{"Start programming: test image",
                                                          "Please wait. Verify...",
                                                          "Programming ok. 400 bytes."}));
}

TEST_F(TransferTest, ImagesWithoutAUsableNameAreRefusedAndNothingIsSent)
{
    struct Case {
        const char* name;
        Bytes image;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"an empty file", {}, "Error. File too short: no program name."},
        {"a name without its zero byte", {'a', 'b', 'c'}, "Error. File too short: no program name."},
        {"a title longer than 20 bytes", MakeImage(std::string(25, 't'), 10),
         "Error. Program name longer than 20 characters."},
    };
    StartLine({Device(5)});
    // StartProgramming is called directly rather than through Program, so the address is set by
    // hand.
    m_protocol->SetDeviceAddress(5);
    for (const Case& c : cases) {
        // Refusal comes at once: false, an error line and OUTCOME_REFUSED.
        EXPECT_FALSE(m_protocol->StartProgramming(c.image.data(), c.image.size())) << c.name;
        EXPECT_EQ(m_events.Lines().back(), c.line) << c.name;
        EXPECT_EQ(m_events.Outcomes().back(), OUTCOME_REFUSED) << c.name;
    }
    // Gives any frame sent by mistake time to arrive before checking that the device heard none.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(m_simulator->Heard().empty());

    // 20 bytes is the limit: the 25-byte title was refused above, while 20 programs and keeps the
    // full name.
    Bytes longest = MakeImage(std::string(20, 't'), 10);
    ASSERT_EQ(Program(longest, 5), OUTCOME_OK) << "a title of 20 bytes is the longest name";
    EXPECT_EQ(m_simulator->Programs().at(0).strName, std::string(20, 't'));
}

}  // namespace
