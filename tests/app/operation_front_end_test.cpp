// The window as the engine's front end: what an operation's busy time does
// to the buttons.

#include "app/operation_front_end.h"

#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Checks that WindowFrontEnd, given a progress bar, four device buttons, start and open buttons
// and a portStarted callback, disables all six buttons on setBusy(true). On setBusy(false) it must
// re-enable start and open, and set the device buttons to whatever portStarted reports.
struct BusyCase {
    const char *name;
    bool portStarted; // what the last click of the start button left
    // Expected enabled state of all four device buttons after busy ends; each case sets it equal
    // to portStarted.
    bool deviceButtonsAfter;
};

class BusyTest : public ::testing::TestWithParam<BusyCase> { };

TEST_P(BusyTest, ButtonsReturnToWhatThePortStartLeft)
{
    QProgressBar bar;
    std::array<QPushButton, 4> device;
    QPushButton start;
    QPushButton open;
    WindowFrontEnd::Controls controls;
    controls.progress = &bar;
    for (std::size_t i = 0; i < device.size(); ++i)
        controls.deviceButtons[i] = &device[i];
    controls.restingWhileBusy = { &start, &open };
    // The lambda reads the running case's parameter, so one fixture serves both the open-port and
    // closed-port outcomes.
    controls.portStarted = [] { return GetParam().portStarted; };
    WindowFrontEnd frontEnd(std::move(controls));

    frontEnd.setBusy(true);
    for (const QPushButton &button : device)
        EXPECT_FALSE(button.isEnabled());
    EXPECT_FALSE(start.isEnabled());
    EXPECT_FALSE(open.isEnabled());

    frontEnd.setBusy(false);
    for (const QPushButton &button : device)
        EXPECT_EQ(button.isEnabled(), GetParam().deviceButtonsAfter);
    EXPECT_TRUE(start.isEnabled());
    EXPECT_TRUE(open.isEnabled());
}

// The lambda turns each case's name into its test name, such as
// Cases/BusyTest.ButtonsReturnToWhatThePortStartLeft/port_open.
INSTANTIATE_TEST_SUITE_P(Cases, BusyTest,
    ::testing::Values(BusyCase { "port_open", true, true }, BusyCase { "port_closed", false, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
