/*
 * Runs one programming transfer per table row against a simulated device set up with that row's
 * fault, capacity, verify time and accepted names. It then checks the returned outcome, the exact
 * log lines, that the line is back at the selected speed and the protocol idle, and that every
 * recorded block travelled at 115200. Each row is one instance of the parameterized test, named by
 * its name field.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProtocolFixture.h"

using namespace kestova;

namespace {

// One row of the failure table: the device's fault and what the log must show.
struct FailureCase {
    const char* name;
    // The fault the simulated device shows; nFaultBlock says at which block it applies.
    devsim::FaultMode nFault;
    uint32_t nFaultBlock;
    size_t nDataSize;
    uint32_t nCapacity;
    uint32_t nVerifyMs;
    bool bAcceptsName;
    std::vector<std::string> lines;  // after "Start programming: test image"
    // The value Program must return for this row.
    TransferOutcome nOutcome;
};

// Lets gtest print a row by its name alone in failure messages.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailureTableTest : public ProtocolFixture, public testing::WithParamInterface<FailureCase> {};

// Every outcome is logged with its text, and the line is back at the selected speed
// afterwards; the device asks for 115200 for the transfer.
TEST_P(FailureTableTest, LogsItsTextAndReturnsToTheSelectedSpeed)
{
    const FailureCase& c = GetParam();
    devsim::DeviceConfig device = Device(5);
    device.nBlockSize = 128;
    device.nSpeedFlag = 2;
    device.nFault = c.nFault;
    device.nFaultBlock = c.nFaultBlock;
    device.nCapacity = c.nCapacity;
    device.nVerifyMs = c.nVerifyMs;
    // Accepting only "other" makes the device refuse the image, whose name is "main".
    if (!c.bAcceptsName)
        device.acceptedNames = {"other"};
    StartLine({device});

    EXPECT_EQ(Program(MakeImage("main", c.nDataSize), 5), c.nOutcome);
    std::vector<std::string> expected{"Start programming: test image"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(m_events.Lines(), expected);
    EXPECT_EQ(m_simulator->LineSpeed(), SELECTED_SPEED);
    EXPECT_EQ(m_protocol->State(), TRANSFER_IDLE);
    // With no recorded transfer, the loop has nothing to check.
    for (uint32_t speed : m_simulator->Programs().empty() ? std::vector<uint32_t>{}
                                                           : m_simulator->Programs()[0].blockSpeeds)
        EXPECT_EQ(speed, 115200u) << "blocks travel at the speed the device asked for";
}

// 1 << 20 = 1048576 bytes, far above the 300-byte images. Capacity only matters in the row that
// sets 299, one byte short of its 300.
const uint32_t BIG = 1 << 20;

// Test names come from each row's name field, which gtest allows to hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailureTableTest,
    testing::Values(
        FailureCase{"NoAnswerToTheStart", devsim::FAULT_SILENT, 0, 300, BIG, 0, true,
                    {"Device not found"}, OUTCOME_NOT_FOUND},
        FailureCase{"NoStatusAfterABlock", devsim::FAULT_STOP_AFTER, 1, 300, BIG, 0, true,
                    {"Device not programming"}, OUTCOME_NOT_PROGRAMMING},
        FailureCase{"NoStatusAfterTheClosingFrame", devsim::FAULT_STOP_AFTER, 3, 300, BIG, 0, true,
                    {"Device not closed"}, OUTCOME_NOT_CLOSED},
        FailureCase{"NoStatusWhileVerifying", devsim::FAULT_NONE, 0, 100, BIG, 3000, true,
                    {"Please wait. Verify...", "Device not verify"}, OUTCOME_NOT_VERIFIED},
        FailureCase{"DataLargerThanTheCapacity", devsim::FAULT_NONE, 0, 300, 299, 0, true,
                    {"Error. File very long..."}, OUTCOME_TOO_LONG},
        FailureCase{"ProgramNameNotSupported", devsim::FAULT_NONE, 0, 300, BIG, 0, false,
                    {"Device not supported this program."}, OUTCOME_UNSUPPORTED},
        FailureCase{"FramedBlockFailure", devsim::FAULT_BLOCK_FAILED, 2, 300, BIG, 0, true,
                    {"Error programming blok", "Device not programming"}, OUTCOME_NOT_PROGRAMMING},
        FailureCase{"ErrorAfterTheClosingFrame", devsim::FAULT_CLOSE_ERROR, 0, 300, BIG, 0, true,
                    {"Error programming bloks"}, OUTCOME_BLOCKS_FAILED},
        FailureCase{"ErrorWhileVerifying", devsim::FAULT_VERIFY_ERROR, 0, 300, BIG, 50, true,
                    {"Please wait. Verify...", "Verify ERROR."}, OUTCOME_VERIFY_ERROR},
        FailureCase{"Success", devsim::FAULT_NONE, 0, 300, BIG, 0, true,
                    {"Programming ok. 300 bytes."}, OUTCOME_OK}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

}  // namespace
