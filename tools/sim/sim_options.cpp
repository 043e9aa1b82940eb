/*
 * Turns the simulator's command-line words into SimOptions, checks each value's range, and holds
 * the help text. parseOptions walks the arguments once. Each option takes its value either after
 * '=' or from the next argument, and the first problem stops the walk with its message in error.
 * parsePanel and isSupportedBaud are the shared checks and can also be called on their own.
 */
#include "tools/sim/sim_options.h"

#include <algorithm>
#include <charconv>

namespace velmora::sim {

namespace {

// These are the only rates --baud accepts, and speedOf in sim_port.cpp has a termios case for each
// of them.
constexpr std::array<int, 9> kBaudRates { 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400 };

// Accepts only a whole decimal number that fills all of text and lies within [low, high]; "12x",
// "", an overflow or a value out of range give nullopt. Example: parseInt("9600", 1, 4000000) is
// 9600, while parseInt("0", 1, 9999) is nullopt.
std::optional<int> parseInt(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Requires exactly two hex digits in either case, so every accepted value fits a byte; "7", "0x"
// or "1g" are refused.
std::optional<std::uint8_t> parseHexByte(std::string_view text)
{
    if (text.size() != 2)
        return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + 2, value, 16);
    if (ec != std::errc() || end != text.data() + 2)
        return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

} // namespace

// Reads the address from the first two hex digits and the key mode from the last two. Example:
// "1F:0a" gives address 0x1F and mode 0x0A, while "1F0A" and "1F:0A0" fail the length and colon
// test.
std::optional<PanelReport> parsePanel(std::string_view text)
{
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    const auto address = parseHexByte(text.substr(0, 2));
    const auto mode = parseHexByte(text.substr(3, 2));
    if (!address || !mode)
        return std::nullopt;
    return PanelReport { *address, *mode };
}

bool isSupportedBaud(int rate)
{
    return std::find(kBaudRates.begin(), kBaudRates.end(), rate) != kBaudRates.end();
}

ParsedOptions parseOptions(std::span<const std::string_view> args)
{
    ParsedOptions parsed;
    SimOptions &o = parsed.options;
    // Stores the message and returns parsed as it stands; callers tell failure by error being set.
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i];
        std::optional<std::string_view> inlineValue;
        // Only a name starting with "--" is split at '=': "--port=3" gives name "--port" and value
        // "3", while "-h=x" stays whole and is reported as unknown.
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // A flag is valid only when no '=' value was attached; the following argument is never
        // consumed for it.
        auto flag = [&]() { return !inlineValue; };
        // An inline value wins. Otherwise the next argument is taken and i moves past it, even if
        // that argument looks like an option, so "--port --baud" reads "--baud" as the port number
        // and fails.
        auto value = [&]() -> std::optional<std::string_view> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < args.size())
                return args[++i];
            return std::nullopt;
        };

        // Help only sets a flag and parsing goes on, so a later bad option still makes the whole
        // parse fail.
        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--exit-after-end") {
            if (!flag())
                return fail("--exit-after-end takes no value");
            o.exitAfterEnd = true;
        } else if (name == "--port" || name == "--baud" || name == "--quiet-ms"
            || name == "--panel-interval") {
            const auto text = value();
            if (!text)
                return fail(std::string(name) + " needs a number");
            const bool baud = name == "--baud";
            // Each option has its own range: baud 1..4000000 and then the supported list, port
            // 1..9999, and both durations 1..3600000 ms, which is one hour.
            const auto number = baud ? parseInt(*text, 1, 4000000)
                : name == "--port"   ? parseInt(*text, 1, 9999)
                                     : parseInt(*text, 1, 3600000);
            if (!number || (baud && !isSupportedBaud(*number)))
                return fail("invalid value for " + std::string(name) + ": " + std::string(*text));
            if (name == "--port")
                o.port = *number;
            else if (baud)
                o.baud = *number;
            else if (name == "--quiet-ms")
                o.quiet = std::chrono::milliseconds(*number);
            else
                o.panelInterval = std::chrono::milliseconds(*number);
        } else if (name == "--panel") {
            const auto text = value();
            const auto report = text ? parsePanel(*text) : std::nullopt;
            if (!report)
                return fail("--panel needs AA:CC, two hexadecimal bytes (address and key mode)");
            o.panel = report;
        } else if (name == "--program-dir" || name == "--expect") {
            const auto text = value();
            // An empty path such as "--expect=" is refused. Whether the path exists is not checked
            // here.
            if (!text || text->empty())
                return fail(std::string(name) + " needs a path");
            (name == "--expect" ? o.expect : o.programDir) = std::filesystem::path(*text);
        } else {
            // Reports the argument exactly as written, including any "=value" part.
            return fail("unknown option: " + std::string(args[i]));
        }
    }
    // This is checked after the loop so --panel may come before or after --panel-interval; a
    // positive interval without a report is refused.
    if (o.panelInterval.count() > 0 && !o.panel)
        return fail("--panel-interval needs --panel");
    return parsed;
}

std::string usage()
{
    // Chinese, as the manual page and the programs' help are; the lines it
    // prints while running stay as they are, for scripts to find.
    return R"(用法：velmora-sim [选项]

在伪终端上模拟家庭影院控制器，并在工具查找固定端口的地方建立链接
ports/COM<n>，工具的端口 n 就能连到它。

  --port N              ports/COM<n> 中的 n（默认 1）
  --program-dir 文件夹  在此文件夹中建立 ports/：必须已经存在，使用者的
                        设置文件夹除外（默认：旁边或同一构建目录中的
                        velmora 程序查找固定端口的地方：安装的程序为
                        ~/.config/velmora，不存在时建立；构建目录中为
                        程序所在的文件夹；都没有时为当前文件夹下的
                        build/default）
  --baud 波特率         线路的名义波特率，1200..230400（默认 9600）
  --quiet-ms 毫秒       结束一个槽位帧的安静时间（默认 10）
  --panel AA:CC         工具发来第一批字节时发送一次面板报告 AA 77 88 CC
                        （在此之前工具可能还没有在接收）
  --panel-interval 毫秒 改为每隔这么多毫秒发送一次面板报告
  --expect 文件         下一个 END 帧之后，把学到的指令与文件中的指令比较：
                        相同时以 0 退出，不同时列出差异并以 1 退出
  --exit-after-end      下一个 END 帧之后退出
                        （这两个选项都等线路静默 300 毫秒后才退出）
  -h, --help            显示本帮助

键入的命令：“p AA:CC” 发送面板报告（只有 “p” 时发送 --panel 的报告），
“t” 打印指令表，“q” 退出。

退出状态：0 正常结束或 --expect 的比较相同；1 比较不同；2 命令行或准备
有误；3 在 --expect 等待的 END 帧之前被停止。
)";
}

} // namespace velmora::sim
