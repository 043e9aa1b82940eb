#include "cli/cli_table.h"

#include <algorithm>
#include <array>

namespace velmora::cli {

namespace {

// The window's lists, in item order: the index of the word given goes
// into the frame.
constexpr std::array<const char *, 4> kBindingNames { "时序器", "投影机", "播放器", "功放" };
constexpr std::array<const char *, 4> kPortRateWords { "9600", "19200", "38400", "115200" };

constexpr CommandSet kOperations
    = commandSet({ Command::Write, Command::Erase, Command::Interval, Command::Rates, Command::Listen });

constexpr std::array<CommandRow, 6> kCommands { {
    { .command = Command::Write,
        .name = "write",
        .operand = "文件.mbqdx",
        .operandWhat = "配置文件",
        .operandCompletion = Completion::ConfigurationFiles,
        .summary = "写入文件中的全部学习指令",
        .description
        = "把配置文件中的全部学习指令和握手指令写入控制器，并设置扩展指令所用的设备端口（--binding）。"
          "发送的帧和间隔与窗口程序的“写入数据”相同，但不询问确认。\n"
          "先按窗口程序的规则检查每条指令，有一条不合格时指出它，什么也不发送。\n"
          "不指定 --port 或 --device 时，使用文件中 [串口配置] 的端口号和波特率。\n" },
    { .command = Command::Erase,
        .name = "erase",
        .summary = "擦除控制器中的学习指令",
        .description = "擦除控制器中的全部学习指令，与窗口程序的“擦除数据”相同。\n" },
    { .command = Command::Interval,
        .name = "interval",
        .operand = "HH",
        .operandWhat = "数据间隔（00 到 FE）",
        .summary = "设置数据间隔",
        .description
        = "设置数据间隔：控制器发出一条指令后等待设备反馈的时间。HH 是 00 到 FE 的两位十六进制数，"
          "即毫秒数（默认的 64 即 100 毫秒）；小写字母与窗口中一样当作大写。\n" },
    { .command = Command::Rates,
        .name = "rates",
        .summary = "设置四个设备端口的波特率",
        .description = "设置控制器时序器、投影机、播放器、功放四个设备端口的波特率，四个都要给出，"
                       "取值为 9600、19200、38400 或 115200。总线上所有进入配置状态的面板都会被设置。\n" },
    { .command = Command::Listen,
        .name = "listen",
        .summary = "显示控制器发回的数据",
        .description = "以十六进制显示收到的每条回复，一条一行，面板的报告另附解读，与窗口的反馈框相同；"
                       "直到 Ctrl+C 或 --seconds 给出的秒数之后结束。\n" },
    { .command = Command::Help,
        .name = "help",
        .operand = "命令",
        .operandOptional = true,
        .operandCompletion = Completion::Commands,
        .summary = "显示命令的用法",
        .description = "不带参数时显示全部命令的概要；带一个命令时显示该命令的用法和选项，"
                       "与“velmora-cli 命令 --help”相同。\n" },
} };

constexpr std::array<OptionRow, std::size_t(OptionId::Version) + 1> kOptions { {
    { .id = OptionId::Port,
        .longName = "port",
        .shortName = 'p',
        .valueName = "N",
        .help = "串口号 N，与窗口程序的端口号相同；默认 1，write 默认用文件中的端口号",
        .takenBy = kOperations,
        .alternativeTo = OptionId::Device },
    { .id = OptionId::Device,
        .longName = "device",
        .shortName = 'd',
        .valueName = "设备",
        .help = "直接打开此串口设备，如 /dev/ttyUSB0 或 COM3",
        .takenBy = kOperations,
        .alternativeTo = OptionId::Port,
        .completion = Completion::Devices },
    { .id = OptionId::Rate,
        .longName = "rate",
        .shortName = 'r',
        .valueName = "波特率",
        .help = "串口的波特率，默认 9600；write 不指定端口时默认用文件中的波特率",
        .takenBy = kOperations },
    { .id = OptionId::Binding,
        .longName = "binding",
        .valueName = "设备端口",
        .help = "扩展指令所用的设备端口：时序器、投影机、播放器 或 功放；默认 时序器",
        .takenBy = commandBit(Command::Write),
        .completion = Completion::Words,
        .words = kBindingNames },
    { .id = OptionId::AllowEmpty,
        .longName = "allow-empty",
        .help = "文件中的指令全为空时也写入（写入后控制器中不再有任何学习指令）",
        .takenBy = commandBit(Command::Write) },
    { .id = OptionId::Sequencer,
        .longName = "sequencer",
        .valueName = "R",
        .help = "时序器端口的波特率",
        .takenBy = commandBit(Command::Rates),
        .requiredBy = commandBit(Command::Rates),
        .completion = Completion::Words,
        .words = kPortRateWords },
    { .id = OptionId::Projector,
        .longName = "projector",
        .valueName = "R",
        .help = "投影机端口的波特率",
        .takenBy = commandBit(Command::Rates),
        .requiredBy = commandBit(Command::Rates),
        .completion = Completion::Words,
        .words = kPortRateWords },
    { .id = OptionId::Player,
        .longName = "player",
        .valueName = "R",
        .help = "播放器端口的波特率",
        .takenBy = commandBit(Command::Rates),
        .requiredBy = commandBit(Command::Rates),
        .completion = Completion::Words,
        .words = kPortRateWords },
    { .id = OptionId::Amplifier,
        .longName = "amplifier",
        .valueName = "R",
        .help = "功放端口的波特率",
        .takenBy = commandBit(Command::Rates),
        .requiredBy = commandBit(Command::Rates),
        .completion = Completion::Words,
        .words = kPortRateWords },
    { .id = OptionId::Seconds,
        .longName = "seconds",
        .valueName = "S",
        .help = "S 秒后结束；默认一直显示到 Ctrl+C",
        .takenBy = commandBit(Command::Listen) },
    { .id = OptionId::Help,
        .longName = "help",
        .shortName = 'h',
        .help = "显示帮助：不带命令时为概要，带命令时为该命令的用法",
        .anywhere = true },
    { .id = OptionId::Version,
        .longName = "version",
        .shortName = 'V',
        .help = "显示版本",
        .anywhere = true },
} };

// findOption() indexes the options by their id.
constexpr bool inIdOrder()
{
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        if (kOptions[i].id != OptionId(i))
            return false;
    }
    return true;
}
static_assert(inIdOrder() && kOptions.size() == std::size_t(OptionId::Version) + 1,
    "one option row per OptionId, in its order");

} // namespace

std::span<const CommandRow> commandRows()
{
    return kCommands;
}

std::span<const OptionRow> optionRows()
{
    return kOptions;
}

const CommandRow *findCommand(Command command)
{
    const auto found = std::find_if(kCommands.begin(), kCommands.end(),
        [command](const CommandRow &row) { return row.command == command; });
    return found == kCommands.end() ? nullptr : &*found;
}

const CommandRow *findCommand(std::string_view name)
{
    const auto found = std::find_if(
        kCommands.begin(), kCommands.end(), [name](const CommandRow &row) { return row.name == name; });
    return found == kCommands.end() ? nullptr : &*found;
}

const OptionRow &findOption(OptionId id)
{
    return kOptions[std::size_t(id)];
}

} // namespace velmora::cli
