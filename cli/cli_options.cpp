#include "cli/cli_options.h"

#include <algorithm>

namespace velmora::cli {

namespace {

const QStringList &bindingNames()
{
    static const QStringList names { QStringLiteral("时序器"), QStringLiteral("投影机"),
        QStringLiteral("播放器"), QStringLiteral("功放") };
    return names;
}

// A decimal number without sign or anything around it.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || value < 0 || text.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return value;
}

bool isIntervalItem(const QString &text)
{
    // The interval list's items: two upper-case hex digits, 00 to FE.
    if (text.size() != 2)
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return text != QStringLiteral("FF");
}

struct Parser {
    const QStringList &args;
    qsizetype next = 0;
    ParsedCommandLine result;

    bool failed() const { return !result.error.isEmpty(); }
    void fail(const QString &error)
    {
        if (!failed())
            result.error = error;
    }
    // The value after an option; empty and an error when there is none.
    QString value(const QString &option)
    {
        if (next >= args.size()) {
            fail(QStringLiteral("选项 %1 缺少取值").arg(option));
            return {};
        }
        return args[next++];
    }
    std::optional<int> number(const QString &option, int minimum)
    {
        const QString text = value(option);
        if (failed())
            return std::nullopt;
        const auto n = wholeNumber(text);
        if (!n || *n < minimum) {
            fail(QStringLiteral("选项 %1 的取值“%2”不是有效的数字").arg(option, text));
            return std::nullopt;
        }
        return n;
    }
    int portRate(const QString &option)
    {
        const QString text = value(option);
        const auto &items = portRateItems();
        const auto n = wholeNumber(text);
        const auto *found = n ? std::find(items.begin(), items.end(), *n) : items.end();
        if (found == items.end()) {
            fail(QStringLiteral("选项 %1 的取值“%2”不是可设置的波特率（9600、19200、38400 或 115200）")
                     .arg(option, text));
            return -1;
        }
        return int(found - items.begin());
    }
};

} // namespace

const std::array<int, 4> &portRateItems()
{
    static const std::array<int, 4> items { 9600, 19200, 38400, 115200 };
    return items;
}

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    Parser p { arguments, 0, {} };
    CliOptions &o = p.result.options;
    std::optional<Command> command;
    QStringList operands;
    QStringList given; // options seen, to refuse those the command does not take

    while (p.next < arguments.size() && !p.failed()) {
        const QString arg = arguments[p.next++];
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            o.command = Command::Help;
            return p.result;
        }
        if (arg == QStringLiteral("--version")) {
            o.command = Command::Version;
            return p.result;
        }
        if (arg.startsWith(QStringLiteral("--"))) {
            given << arg;
            if (arg == QStringLiteral("--port"))
                o.port = p.number(arg, 1);
            else if (arg == QStringLiteral("--device"))
                o.device = p.value(arg);
            else if (arg == QStringLiteral("--rate"))
                o.rate = p.number(arg, 1);
            else if (arg == QStringLiteral("--seconds"))
                o.seconds = p.number(arg, 0);
            else if (arg == QStringLiteral("--binding")) {
                const QString name = p.value(arg);
                o.binding = int(bindingNames().indexOf(name));
                if (!p.failed() && o.binding < 0)
                    p.fail(QStringLiteral("选项 --binding 的取值“%1”不是 时序器、投影机、播放器 或 功放")
                               .arg(name));
            } else if (arg == QStringLiteral("--sequencer"))
                o.rates[0] = p.portRate(arg);
            else if (arg == QStringLiteral("--projector"))
                o.rates[1] = p.portRate(arg);
            else if (arg == QStringLiteral("--player"))
                o.rates[2] = p.portRate(arg);
            else if (arg == QStringLiteral("--amplifier"))
                o.rates[3] = p.portRate(arg);
            else
                p.fail(QStringLiteral("未知选项 %1").arg(arg));
            continue;
        }
        if (!command) {
            static const QStringList names { QStringLiteral("write"), QStringLiteral("erase"),
                QStringLiteral("interval"), QStringLiteral("rates"), QStringLiteral("listen") };
            const auto index = names.indexOf(arg);
            if (index < 0) {
                p.fail(QStringLiteral("未知命令“%1”").arg(arg));
                break;
            }
            command = Command(index);
            continue;
        }
        operands << arg;
    }
    if (p.failed())
        return p.result;
    if (!command) {
        p.fail(QStringLiteral("缺少命令（write、erase、interval、rates 或 listen）"));
        return p.result;
    }
    o.command = *command;

    if (o.port && !o.device.isEmpty())
        p.fail(QStringLiteral("--port 与 --device 只能选一个"));
    const auto allowed = [&](std::initializer_list<const char *> extra) {
        for (const QString &option : given) {
            const bool common = option == QStringLiteral("--port") || option == QStringLiteral("--device")
                || option == QStringLiteral("--rate");
            const bool own = std::any_of(
                extra.begin(), extra.end(), [&](const char *name) { return option == QLatin1String(name); });
            if (!common && !own)
                p.fail(QStringLiteral("此命令不接受选项 %1").arg(option));
        }
    };
    const auto operandCount = [&](qsizetype count, const QString &what) {
        if (operands.size() < count)
            p.fail(QStringLiteral("缺少%1").arg(what));
        else if (operands.size() > count)
            p.fail(QStringLiteral("多余的参数“%1”").arg(operands[count]));
    };
    switch (o.command) {
    case Command::Write:
        allowed({ "--binding" });
        operandCount(1, QStringLiteral("配置文件"));
        if (!operands.isEmpty())
            o.file = operands.first();
        break;
    case Command::Erase:
        allowed({});
        operandCount(0, {});
        break;
    case Command::Interval:
        allowed({});
        operandCount(1, QStringLiteral("数据间隔（00 到 FE）"));
        if (!p.failed()) {
            o.interval = operands.first();
            if (!isIntervalItem(o.interval))
                p.fail(QStringLiteral("数据间隔“%1”不是 00 到 FE 之间的两位大写十六进制数").arg(o.interval));
        }
        break;
    case Command::Rates:
        allowed({ "--sequencer", "--projector", "--player", "--amplifier" });
        operandCount(0, {});
        if (std::find(o.rates.begin(), o.rates.end(), -1) != o.rates.end())
            p.fail(QStringLiteral("rates 需要 --sequencer、--projector、--player 和 --amplifier 四个波特率"));
        break;
    case Command::Listen:
        allowed({ "--seconds" });
        operandCount(0, {});
        break;
    case Command::Help:
    case Command::Version: break;
    }
    return p.result;
}

QString usageText()
{
    return QStringLiteral(
        "用法：\n"
        "  velmora-cli write 文件.mbqdx [--port N | --device 设备] [--rate 波特率] [--binding "
        "时序器|投影机|播放器|功放]\n"
        "  velmora-cli erase            [--port N | --device 设备] [--rate 波特率]\n"
        "  velmora-cli interval HH      [--port N | --device 设备] [--rate 波特率]\n"
        "  velmora-cli rates --sequencer R --projector R --player R --amplifier R [--port N | --device 设备] "
        "[--rate 波特率]\n"
        "  velmora-cli listen           [--port N | --device 设备] [--rate 波特率] [--seconds S]\n"
        "\n"
        "把配置写入控制器、擦除、设置数据间隔或四个设备端口的波特率，或显示控制器发回的数据。\n"
        "发送的帧和间隔与窗口程序完全相同，但不询问确认。\n"
        "\n"
        "  write     写入文件中的全部学习指令（先检查每条指令，有错误时什么也不发送）\n"
        "  erase     擦除控制器中的指令\n"
        "  interval  设置数据间隔，HH 为 00 到 FE 的十六进制毫秒数（默认的 64 即 100 毫秒）\n"
        "  rates     设置时序器、投影机、播放器、功放端口的波特率（9600、19200、38400、115200）\n"
        "  listen    以十六进制显示收到的每条回复，直到 Ctrl+C 或 --seconds 秒后\n"
        "\n"
        "  --port N        串口号 N，与窗口程序的端口号相同\n"
        "  --device 设备   直接打开此串口设备\n"
        "  --rate 波特率   串口波特率，默认 9600\n"
        "  write 不指定端口时，使用文件中 [串口配置] 的端口号和波特率；其他命令默认端口 1。\n"
        "\n"
        "退出状态：0 成功；1 参数、文件或指令有误（未发送任何数据）；2 串口打不开；3 操作中通讯失败；130 "
        "被中断。\n");
}

} // namespace velmora::cli
