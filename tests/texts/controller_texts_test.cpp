// The words a panel report adds to the feedback, as the window shows them
// and velmora-cli prints them.

#include "texts/controller_texts.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;

namespace {

// Table-driven checks of panelReportText: each PanelCase pairs a report with the exact text
// expected, and the suite runs AddressThenMode once per row, named after the row so a failure
// points at it. The rows show the address as two upper-case hex digits, 00 and FF included, then
// the mode line; a report whose mode is std::nullopt keeps its address line and leaves only an
// empty CR LF line where the mode would be.
struct PanelCase {
    const char *name;
    PanelReport report;
    const char *text;
};

class PanelReportTextTest : public ::testing::TestWithParam<PanelCase> { };

TEST_P(PanelReportTextTest, AddressThenMode)
{
    EXPECT_EQ(panelReportText(GetParam().report).toStdString(), GetParam().text);
}

using Mode = PanelKeyMode;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Reports, PanelReportTextTest,
    ::testing::Values(
        PanelCase { "custom_a", { 0x01, 0x00, Mode::CustomA }, "面板地址为：01\r\n面板按键模式为：自定义A码\r\n" },
        PanelCase { "custom_ab", { 0x02, 0x01, Mode::CustomAB }, "面板地址为：02\r\n面板按键模式为：自定义AB码\r\n" },
        PanelCase { "fixed_a", { 0x01, 0x02, Mode::FixedA }, "面板地址为：01\r\n面板按键模式为：固定A码\r\n" },
        PanelCase { "fixed_ab", { 0x03, 0x03, Mode::FixedAB }, "面板地址为：03\r\n面板按键模式为：固定AB码\r\n" },
        PanelCase { "modbus", { 0xFF, 0x04, Mode::Modbus }, "面板地址为：FF\r\n面板按键模式为：Modbus模式\r\n" },
        PanelCase { "single_double", { 0x0A, 0x05, Mode::SingleDouble }, "面板地址为：0A\r\n面板按键模式为：单双击模式\r\n" },
        PanelCase { "address_zero", { 0x00, 0x02, Mode::FixedA }, "面板地址为：00\r\n面板按键模式为：固定A码\r\n" },
        PanelCase { "unknown_mode_leaves_its_line_empty", { 0xAB, 0x09, std::nullopt }, "面板地址为：AB\r\n\r\n" }),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
