/*
 * Holds the fixed tables that describe every command and option of the command line, and gives
 * read-only access to them. Each command row carries its name, operand, completion kind and help
 * texts; each option row says which commands take it, which require it, in which it may repeat,
 * which option it excludes or needs, and what completion to offer. The command and option sets
 * below are the building blocks for those `takenBy`, `requiredBy` and `repeatableIn` fields.
 * Command lookup searches the rows, while option lookup indexes by id; a compile-time check keeps
 * that indexing correct.
 */
#include "cli/cli_table.h"

#include "model/checksum.h"
#include "model/device_ports.h"

#include <algorithm>
#include <array>

namespace velmora::cli {

namespace {

// The window's binding list, in item order: the index of the word given
// goes into the frame. The rates and checksums are the model's lists.
constexpr std::array<const char *, 4> kBindingNames { "时序器", "投影机", "播放器", "功放" };
// Offered as completions for --format; the help text of that option names "text" as the default.
constexpr std::array<const char *, 2> kFormatWords { "text", "tsv" };
// In the order of InputNotation.
constexpr std::array<const char *, 2> kInputWords { "mixed", "hex" };
// The device groups, in the order of DeviceGroup.
constexpr std::array<const char *, 5> kGroupNames { "时序器", "投影机", "播放器", "功放", "扩展" };
// The library subcommands (list, show, save …) are not separate commands, so every library option
// is taken by this one-command set. Which subcommand actually uses an option is stated only in the
// option's help text, not enforced by this table.
constexpr CommandSet kLibrary = commandBit(Command::Library);
// A device's line, in the order of Parity and of stop bits in halves less one.
constexpr std::array<const char *, 5> kParityWords { "none", "even", "odd", "mark", "space" };
// Completion words for --stop-bits; "1.5" is why these are words rather than a number range.
constexpr std::array<const char *, 3> kStopBitWords { "1", "1.5", "2" };

// The commands that reach the controller: the four operations, and listen.
constexpr CommandSet kOperations
    = commandSet({ Command::Write, Command::Erase, Command::Interval, Command::Rates, Command::Listen });
// The four operations: they are recorded, and may run on several ports at once.
constexpr CommandSet kRecorded
    = commandSet({ Command::Write, Command::Erase, Command::Interval, Command::Rates });
// The commands that open a port.
constexpr CommandSet kOnTheLine = kOperations | commandBit(Command::Send);

// One row per command; the array size must be raised when a row is added, because fewer
// initialisers still compile and leave default rows at the end. Fields left out (erase, rates,
// listen and ports have no operand) keep their defaults. help's operand is optional and library's
// repeats, since library takes a subcommand followed by its own arguments. findCommand searches
// this array, so row order does not affect lookup; it only sets the order in which commandRows()
// hands the rows out.
constexpr std::array<CommandRow, 11> kCommands { {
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
    { .command = Command::Ports,
        .name = "ports",
        .summary = "列出现有的串口及其端口号",
        .description = "列出现有的串口，一个一行：打开它的端口号（与窗口程序右键“端口号”的菜单相同）、设备、"
                       "适配器的名称和 USB 标识，以及重新插拔后不变的名称。先列出 ports/COMn "
                       "固定的端口，再列出系统的串口。\n"
                       "--format tsv 时每行为以制表符分隔的六列：端口号（0 表示没有端口号能打开它）、设备、"
                       "USB 标识（VVVV:PPPP）、名称、不变的名称、固定它的链接；没有的值为空。\n" },
    { .command = Command::Hex,
        .name = "hex",
        .operand = "文本",
        .operandWhat = "要转换的文本",
        .summary = "把手册上的指令写法转换为十六进制",
        .description
        = "把设备手册上印的指令（如 PWR ON<CR>、<STX>PON<ETX>、\\r*pow=on#\\r）转换为命令框中的写法："
          "大写的十六进制，字节之间一个空格；可以追加校验（--checksum）。\n"
          "可见的 ASCII 字符即其本身；转义有 \\r \\n \\t \\\\ \\xHH；控制字符也可以写名称，如 <CR> <LF> "
          "<STX> "
          "<ETX> <ESC>，不分大小写。--input hex 时文本是十六进制数字，可带空格，小写也可以。\n"
          "含空格的文本要加引号，作为一个参数。有不能转换的字符，或超过命令框的 20 字节上限时，"
          "指出位置和原因，退出状态为 1。\n" },
    { .command = Command::Send,
        .name = "send",
        .operand = "十六进制",
        .operandWhat = "要发送的十六进制字节",
        .summary = "向直接连接的设备试发一条指令",
        .description
        = "打开串口，把给出的字节（十六进制，可带空格，最多 20 字节）发送一次，"
          "然后把 --seconds 秒内（默认 3 秒）收到的每条回复显示为一行：发送后的毫秒数、十六进制和 ASCII "
          "读法。\n"
          "用来在写入控制器之前验证一条指令：把投影机等设备自己的 RS-232 口直接接到串口适配器上，"
          "不要接控制器。必须用 --port 或 --device 指定串口。\n" },
    { .command = Command::Show,
        .name = "show",
        .operand = "文件.mbqdx",
        .operandWhat = "配置文件",
        .operandCompletion = Completion::ConfigurationFiles,
        .summary = "列出配置文件中的指令",
        .description
        = "列出配置文件中每条非空的指令：设备分组、窗口中的名称、十六进制和 ASCII 读法。"
          "写入时会被拒绝的指令（非法、数据超长）和十六进制数字个数为奇数的指令另有标记和说明。\n" },
    { .command = Command::Library,
        .name = "library",
        .operand = "子命令 …",
        .operandRepeats = true,
        .operandWhat = "子命令（list、show、export、import、apply、save、delete、rename、copy 或 check）",
        .operandCompletion = Completion::LibraryOperands,
        .summary = "设备库：查找、查看、导入、导出、管理条目，把条目填入配置文件",
        .description
        = "设备库收存各种设备型号的指令。随程序提供的内置条目只读；自己的条目存在设置文件夹的 设备库.json "
          "中，与窗口程序共用。子命令：\n"
          "library list [--group 设备组] "
          "[文本]：列出条目（自己的标“我的”，随程序提供的标“内置”），可按设备组筛选，"
          "文本按厂家（英文名或中文名）、型号、协议和编号查找，几个词都要出现；"
          "不分大小写和全角半角，空格和连字符可有可无（eh tw7100 即 EH-TW7100），"
          "也能找到落在条目的型号系列（UDP-20x）或范围（VPL-VW260…VPL-VW995）内的型号。"
          "找不到时在标准错误上说明，并列出最接近的条目。\n"
          "library show 编号：显示条目的线路设置、每条指令（十六进制、ASCII "
          "读法、可信度）、来源、说明和验证记录。\n"
          "library export 编号… --output 文件：把条目写入一个设备库文件，可发给同事。\n"
          "library import 文件 [--yes]：列出导入会带来的每个变化（新条目、逐条指令的差异）；"
          "加 --yes 才导入并替换有变化的条目。修订号较低的条目永远不替换较高的。\n"
          "library apply 编号 文件.mbqdx "
          "[--yes]：把条目的指令填入配置文件中该设备组的位置，文件的其余内容不变。"
          "已有不同指令的位置先列出，加 --yes 才替换；经试发验证无效的指令标“无效”并注明标记日期，"
          "也要加 --yes 才填入。配置文件不保存设备端口的波特率："
          "另外显示条目要求的波特率，可用 rates 设置。\n"
          "library save 文件.mbqdx --group 设备组 --maker 厂家 --model 型号…：把配置文件中该设备组的指令"
          "存为新条目；加 --id 编号 则存为已有条目的新修订。设备的线路设置用 --rate、--data-bits、"
          "--parity、--stop-bits 给出；新修订未给出的沿用上一修订的设置，新条目未给出的按 9600 8-N-1 "
          "存入并说明。存入后显示所存的线路设置。\n"
          "library delete 编号：删除自己的条目。\n"
          "library rename 编号 [--maker 厂家] [--model 型号…] [--id 新编号]：改条目的厂家、型号或编号，"
          "存为新修订。\n"
          "library copy 编号 [--maker 厂家] [--model 型号…] [--id 新编号]：把条目（也可以是内置条目）"
          "复制为自己的新条目，可同时改厂家和型号；不给 --id 时按厂家和型号起新编号。\n"
          "delete、rename、copy 先显示要做的改动，在终端上询问确认，否则要加 --yes；"
          "内置条目不能删除或改名；条目在此期间被另一个程序改动时不作改动。\n"
          "library check [文件夹|文件]：检查设备库（默认为正在用的设备库）中评审时会被退回的问题："
          "无法读取的文件（给出行和列）、同一型号字节完全相同的两个条目、手册写法与字节不符的指令、"
          "没有来源或型号的条目、指令已不再是其字节的验证记录。没有问题时退出状态为 0，否则为 1，"
          "可用于脚本和 git 钩子。\n"
          "--library 文件夹 用一个文件夹作设备库（如同事共用的 git 仓库）：每个条目一个文件，"
          "文件名取自厂家和型号；文件夹中所有 *.json 文件都会读入。每次修订记下它基于哪个修订；"
          "基于较旧修订的保存或导入是冲突，不会覆盖同事的修订：逐条指令列出基础、对方和你的，"
          "加 --take yours|theirs（或 --take 指令=yours|theirs）选定，或加 --keep-both 两者都保留。\n" },
    { .command = Command::Help,
        .name = "help",
        .operand = "命令",
        .operandOptional = true,
        .operandCompletion = Completion::Commands,
        .summary = "显示命令的用法",
        .description = "不带参数时显示全部命令的概要；带一个命令时显示该命令的用法和选项，"
                       "与“velmora-cli 命令 --help”相同。\n" },
} };

// Sized by the last OptionId, and each row must sit at the index of its own id, because findOption
// reads kOptions[id] directly. `alternativeTo` pairs name each other: --port/--device and
// --record/--no-record. `onlyWith` ties an option to another one: --from and --to need --checksum,
// and --base needs --id. `anywhere` marks help and version as not bound to any command. For
// example, --port is taken by the five operations plus send (kOnTheLine). It is required only by
// send and may repeat only in the four recorded operations. The help texts are Chinese, like the
// command descriptions, and are shown as written.
constexpr std::array<OptionRow, std::size_t(OptionId::Version) + 1> kOptions { {
    { .id = OptionId::Port,
        .longName = "port",
        .shortName = 'p',
        .valueName = "N",
        .help = "串口号 N，与窗口程序的端口号相同；默认 1，write 默认用文件中的端口号。"
                "write、erase、interval、rates 可给多个（也可与 --device 混用），各端口同时操作",
        .takenBy = kOnTheLine,
        .requiredBy = commandBit(Command::Send),
        .repeatableIn = kRecorded,
        .alternativeTo = OptionId::Device },
    { .id = OptionId::Device,
        .longName = "device",
        .shortName = 'd',
        .valueName = "设备",
        .help = "直接打开此串口设备，如 /dev/ttyUSB0 或 COM3；write、erase、interval、rates 可给多个",
        .takenBy = kOnTheLine,
        .requiredBy = commandBit(Command::Send),
        .repeatableIn = kRecorded,
        .alternativeTo = OptionId::Port,
        .completion = Completion::Devices },
    { .id = OptionId::Rate,
        .longName = "rate",
        .shortName = 'r',
        .valueName = "波特率",
        .help = "串口的波特率，默认 9600；write 不指定端口时默认用文件中的波特率。"
                "library save：设备要求的波特率",
        .takenBy = kOnTheLine | kLibrary },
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
        .words = kPortRateNames },
    { .id = OptionId::Projector,
        .longName = "projector",
        .valueName = "R",
        .help = "投影机端口的波特率",
        .takenBy = commandBit(Command::Rates),
        .requiredBy = commandBit(Command::Rates),
        .completion = Completion::Words,
        .words = kPortRateNames },
    { .id = OptionId::Player,
        .longName = "player",
        .valueName = "R",
        .help = "播放器端口的波特率",
        .takenBy = commandBit(Command::Rates),
        .requiredBy = commandBit(Command::Rates),
        .completion = Completion::Words,
        .words = kPortRateNames },
    { .id = OptionId::Amplifier,
        .longName = "amplifier",
        .valueName = "R",
        .help = "功放端口的波特率",
        .takenBy = commandBit(Command::Rates),
        .requiredBy = commandBit(Command::Rates),
        .completion = Completion::Words,
        .words = kPortRateNames },
    { .id = OptionId::Seconds,
        .longName = "seconds",
        .valueName = "S",
        .help = "S 秒后结束；listen 默认一直显示到 Ctrl+C，send 默认等待回复 3 秒",
        .takenBy = commandSet({ Command::Listen, Command::Send }) },
    { .id = OptionId::Record,
        .longName = "record",
        .valueName = "文件",
        .help = "把操作记录追加到此文件，而不是设置文件夹中的 记录.csv",
        .takenBy = kRecorded,
        .alternativeTo = OptionId::NoRecord,
        .completion = Completion::Files },
    { .id = OptionId::NoRecord,
        .longName = "no-record",
        .help = "不记录这次操作",
        .takenBy = kRecorded,
        .alternativeTo = OptionId::Record },
    { .id = OptionId::Log,
        .longName = "log",
        .valueName = "文件",
        .help = "把线路上发送和收到的每一帧（毫秒时间、十六进制与 ASCII）追加到此文件",
        .takenBy = kOperations,
        .completion = Completion::Files },
    { .id = OptionId::Format,
        .longName = "format",
        .valueName = "格式",
        .help = "输出格式：text（默认，供人阅读）或 tsv（以制表符分隔，供脚本读取）",
        .takenBy = commandBit(Command::Ports),
        .completion = Completion::Words,
        .words = kFormatWords },
    { .id = OptionId::Checksum,
        .longName = "checksum",
        .valueName = "算法",
        .help = "追加校验：sum8（累加和的低字节）、neg8（累加和的补码）、xor8（异或）、or8（按位或）"
                "或 crc16-modbus（两个字节，低字节在前）",
        .takenBy = commandBit(Command::Hex),
        .completion = Completion::Words,
        .words = kChecksumNames },
    { .id = OptionId::From,
        .longName = "from",
        .valueName = "N",
        .help = "校验从第 N 个字节算起（从 1 数起），默认 1；与 --checksum 一起用",
        .takenBy = commandBit(Command::Hex),
        .onlyWith = OptionId::Checksum },
    { .id = OptionId::To,
        .longName = "to",
        .valueName = "N",
        .help = "校验算到第 N 个字节，默认到最后一个字节；与 --checksum 一起用",
        .takenBy = commandBit(Command::Hex),
        .onlyWith = OptionId::Checksum },
    { .id = OptionId::Input,
        .longName = "input",
        .valueName = "写法",
        .help = "文本的写法：mixed（ASCII 与转义，默认）或 hex（十六进制数字）",
        .takenBy = commandBit(Command::Hex),
        .completion = Completion::Words,
        .words = kInputWords },
    { .id = OptionId::Group,
        .longName = "group",
        .valueName = "设备组",
        .help = "library：设备组，时序器、投影机、播放器、功放 或 扩展",
        .takenBy = kLibrary,
        .completion = Completion::Words,
        .words = kGroupNames },
    { .id = OptionId::Yes,
        .longName = "yes",
        .help = "library import、apply：不再询问，替换有变化的条目或已有指令的位置，"
                "填入标记为无效的指令；library delete、rename、copy：不再询问确认",
        .takenBy = kLibrary },
    { .id = OptionId::Output,
        .longName = "output",
        .shortName = 'o',
        .valueName = "文件",
        .help = "library export：写入的设备库文件",
        .takenBy = kLibrary,
        .completion = Completion::Files },
    { .id = OptionId::Maker,
        .longName = "maker",
        .valueName = "厂家",
        .help = "library save、rename、copy：设备的厂家",
        .takenBy = kLibrary },
    { .id = OptionId::Model,
        .longName = "model",
        .valueName = "型号",
        .help = "library save、rename、copy：设备的型号，可给多个",
        .takenBy = kLibrary,
        .repeatableIn = kLibrary },
    { .id = OptionId::Id,
        .longName = "id",
        .valueName = "编号",
        .help = "library save：存为此编号的条目的新修订；library rename、copy：条目的新编号",
        .takenBy = kLibrary,
        .completion = Completion::EntryIds },
    { .id = OptionId::DataBits,
        .longName = "data-bits",
        .valueName = "位数",
        .help = "library save：设备要求的数据位，5 到 8",
        .takenBy = kLibrary },
    { .id = OptionId::Parity,
        .longName = "parity",
        .valueName = "校验",
        .help = "library save：设备要求的校验位，none（无）、even（偶）、odd（奇）、mark 或 space",
        .takenBy = kLibrary,
        .completion = Completion::Words,
        .words = kParityWords },
    { .id = OptionId::StopBits,
        .longName = "stop-bits",
        .valueName = "位数",
        .help = "library save：设备要求的停止位，1、1.5 或 2",
        .takenBy = kLibrary,
        .completion = Completion::Words,
        .words = kStopBitWords },
    { .id = OptionId::LibraryPlace,
        .longName = "library",
        .valueName = "文件夹|文件",
        .help = "library：用这个设备库代替设置文件夹中的 设备库.json；文件夹中每个条目一个文件，可与同事共用",
        .takenBy = kLibrary,
        .completion = Completion::Files },
    { .id = OptionId::KeepBoth,
        .longName = "keep-both",
        .help = "library save、import：与同事的修订冲突时，两者都保留，你的存为一个新编号的条目",
        .takenBy = kLibrary },
    { .id = OptionId::Take,
        .longName = "take",
        .valueName = "取舍",
        .help = "library save、import：冲突时取哪一方：yours（你的）或 theirs（对方的），"
                "或逐条指令给出，如 电源开=yours；可给多个",
        .takenBy = kLibrary,
        .repeatableIn = kLibrary },
    { .id = OptionId::Base,
        .longName = "base",
        .valueName = "修订",
        .help = "library save：配置文件中的指令取自条目的这个修订（默认为库中现在的修订）；"
                "库中的条目已是更新的修订时，按冲突处理",
        .takenBy = kLibrary,
        .onlyWith = OptionId::Id },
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
    // Walks the rows in order and compares each row's id with the id its position stands for.
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        // A single row out of place, such as a new option inserted in the wrong spot, makes the
        // whole check false.
        if (kOptions[i].id != OptionId(i))
            return false;
    }
    // Reached only when all rows match their positions, which also shows that OptionId::Port is 0.
    return true;
}
// Evaluated at compile time, so a misordered table stops the build instead of letting findOption
// return the wrong row at run time.
static_assert(inIdOrder() && kOptions.size() == std::size_t(OptionId::Version) + 1,
    "one option row per OptionId, in its order");

} // namespace

// The span views the static array, so it stays valid for the whole program and callers may keep
// it. The rows come in table order: write first, help last.
std::span<const CommandRow> commandRows()
{
    return kCommands;
}

// Same as commandRows: a view over the static option table in OptionId order, valid for the
// program's lifetime.
std::span<const OptionRow> optionRows()
{
    return kOptions;
}

// Linear search by enum value over the eleven rows; the cost is negligible at this size.
const CommandRow *findCommand(Command command)
{
    // Stops at the first row whose command matches; each command appears once in the table.
    const auto found = std::find_if(kCommands.begin(), kCommands.end(),
        [command](const CommandRow &row) { return row.command == command; });
    // Returns nullptr when no row carries the command, so callers must check before dereferencing.
    // Otherwise it returns a pointer into the static table, which never dangles.
    return found == kCommands.end() ? nullptr : &*found;
}

// Looks a command up by the word typed on the command line. The comparison is exact and
// case-sensitive, with no prefix matching: "write" finds the first row, while "Write" or "wr" find
// nothing.
const CommandRow *findCommand(std::string_view name)
{
    // Compares the whole name against the given view character by character; an empty name matches
    // no row, since every row has a non-empty name.
    const auto found = std::find_if(
        kCommands.begin(), kCommands.end(), [name](const CommandRow &row) { return row.name == name; });
    // nullptr means an unknown command word; the caller decides how to report it.
    return found == kCommands.end() ? nullptr : &*found;
}

// Does no search and no bounds check: `id` must be an actual OptionId from Port to Version. The
// static_assert above guarantees that the row found carries that same id.
const OptionRow &findOption(OptionId id)
{
    // Example: for OptionId::Version, which equals kOptions.size() - 1, this returns the last row,
    // the one with the long name "version".
    return kOptions[std::size_t(id)];
}

} // namespace velmora::cli
