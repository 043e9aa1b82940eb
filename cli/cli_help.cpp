/*
 * Builds velmora-cli's plain-text help, either an overview of every command or the help of one
 * command, from the command, option and exit-status rows, wrapped to 79 columns with wide
 * characters counted as two. Each paragraph goes through wrap(), which cuts only where
 * lineBreaks() allows. Synopses, option lists and status lists are laid out as indented lines or
 * two-column tables. lineBreaks() starts from Qt's line-boundary finder, then keeps runs of
 * non-Chinese text whole and keeps the Chinese words that the word list knows unbroken.
 * synopsis(), lineBreaks(), isChineseText() and displayWidth() are also used by cli_docs.cpp for
 * the manual page.
 */
#include "cli/cli_help.h"

#include "cli/cli_run.h"
#include "cli/table_text.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>

namespace velmora::cli {

namespace {

constexpr int kWidth = 79; // a terminal of 80 columns, without the last
// Such labels are also left out when appendTable() picks its column, so one long label does not
// push every row's text to the right.
constexpr int kMaxLabelWidth = 26; // longer option labels put their help on the next line

// Rows in the order they are listed, both here and in the manual's exit-status section.
constexpr std::array<ExitStatusRow, 5> kExitStatuses { {
    { kSuccess, "成功（给了多个端口时：每个端口都成功）；提交之后才被中断的也算成功，控制器已应用更改" },
    { kBadInput, "命令行、配置文件或指令有误，未发送任何数据" },
    { kPortFailed, "串口打不开（原因见输出）" },
    { kLineFailed,
        "通讯失败：控制器（send 时为设备）没有完整收到，或连接中断（多个端口时取各端口中最严重的状态）" },
    { kInterrupted, "被 Ctrl+C 中断：控制器收到不带提交的结束帧，原有配置不变" },
} };

// Each row is a description and a command line; the manual lays each command line out with
// exampleLines().
constexpr std::array<ExampleRow, 9> kExamples { {
    { "把准备好的文件写入固定为端口 3 的控制器，扩展指令走播放器端口：",
        "velmora-cli write 客厅影院.mbqdx --port 3 --binding 播放器" },
    { "同时写入端口 3、4、5 上的三台控制器，并把线路上的每一帧记到文件：",
        "velmora-cli write 客厅影院.mbqdx -p 3 -p 4 -p 5 --log 台架.log" },
    { "把数据间隔设为 200 毫秒（十六进制 C8）：", "velmora-cli interval c8 -d /dev/ttyUSB0" },
    { "设置四个设备端口的波特率：",
        "velmora-cli rates --sequencer 9600 --projector 19200 --player 115200 --amplifier 9600" },
    { "显示 10 秒内收到的回复：", "velmora-cli listen --seconds 10" },
    { "把手册上的 PWR ON<CR> 转换为命令框中的写法：", "velmora-cli hex \"PWR ON<CR>\"" },
    { "给十六进制的指令追加 Modbus 的 CRC：",
        "velmora-cli hex \"01 03 00 00 00 0A\" --input hex --checksum crc16-modbus" },
    { "向端口 3 上直接连接的投影机试发一条指令，等待回复 5 秒：",
        "velmora-cli send \"50 57 52 20 4F 4E 0D\" --port 3 --seconds 5" },
    { "列出文件中的全部指令：", "velmora-cli show 客厅影院.mbqdx" },
} };

// A negative count gives an empty string instead of failing.
QString spaces(int count)
{
    return QString(std::max(count, 0), QLatin1Char(' '));
}

// Lines of at most `width` columns, broken where lineBreaks() allows. A
// word wider than a line stands alone on its line.
QStringList wrap(const QString &paragraph, int width)
{
    // Units that no line break divides, each with whether a space came before it.
    struct Unit {
        QString text;
        bool spaced;
    };
    // breaks[i] true means a line may break before character i.
    const std::vector<bool> breaks = lineBreaks(paragraph);
    std::vector<Unit> units;
    bool spaced = false;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        const QChar c = paragraph[i];
        if (c == QLatin1Char(' ')) {
            spaced = true;
            continue;
        }
        // A unit starts at the first character, after any spaces, or at a break point. Spaces
        // themselves are dropped, so a run of spaces becomes one gap. For example, "--port 3"
        // gives the units "--port" (not spaced) and "3" (spaced).
        if (units.empty() || spaced || breaks[std::size_t(i)])
            units.push_back({ QString(), spaced });
        units.back().text += c;
        spaced = false;
    }
    QStringList lines;
    QString line;
    int used = 0;
    for (const Unit &unit : units) {
        const int unitWidth = displayWidth(unit.text);
        const int gap = unit.spaced && !line.isEmpty() ? 1 : 0;
        // With width 10, 8 columns used and a spaced unit "abc": 8+1+3=12 > 10, so the line ends
        // and the gap is dropped. A unit wider than the width still lands alone on the fresh line.
        if (!line.isEmpty() && used + gap + unitWidth > width) {
            lines << line;
            line.clear();
            used = 0;
        } else if (gap) {
            line += QLatin1Char(' ');
            used += gap;
        }
        line += unit.text;
        used += unitWidth;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

void appendParagraphs(QString &out, const char *paragraphs, int indent)
{
    // Each non-empty line of the text is one paragraph. Blank lines are skipped, so paragraphs
    // follow each other with no blank line between them.
    const QStringList list = tableText(paragraphs).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &paragraph : list) {
        for (const QString &line : wrap(paragraph, kWidth - indent))
            out += spaces(indent) + line + QLatin1Char('\n');
    }
}

// A two-column list: labels, and text wrapped beside them.
void appendTable(QString &out, const std::vector<std::pair<QString, QString>> &rows, int indent)
{
    // The column is the widest label of at most kMaxLabelWidth, plus the indent, plus a two-space
    // gap. With label widths 10 and 30 and indent 2, the column is 14; the 30-wide label gets a
    // line of its own and its text starts on the next line at column 14.
    int column = 0;
    for (const auto &[label, body] : rows) {
        const int width = displayWidth(label);
        if (width <= kMaxLabelWidth)
            column = std::max(column, width);
    }
    column += indent + 2;
    for (const auto &[label, body] : rows) {
        QString line = spaces(indent) + label;
        const QStringList lines = wrap(body, kWidth - column);
        if (displayWidth(line) + 2 > column) {
            out += line + QLatin1Char('\n');
            line.clear();
        }
        for (const QString &bodyLine : lines) {
            out += line + spaces(column - displayWidth(line)) + bodyLine + QLatin1Char('\n');
            line.clear();
        }
    }
}

QString optionUsage(const OptionRow &row)
{
    QString usage = QStringLiteral("--") + tableText(row.longName);
    if (row.valueName)
        usage += QLatin1Char(' ') + tableText(row.valueName);
    return usage;
}

QString optionLabel(const OptionRow &row)
{
    // Four spaces take the place of "-x, ", so long names line up whether or not the option has a
    // short name.
    const QString shortName
        = row.shortName ? QStringLiteral("-%1, ").arg(QLatin1Char(row.shortName)) : QStringLiteral("    ");
    return shortName + optionUsage(row);
}

QString itemText(const SynopsisItem &item)
{
    QStringList alternatives;
    if (item.operand)
        alternatives << tableText(item.operand);
    for (const OptionRow *row : item.options)
        alternatives << optionUsage(*row);
    QString joined = alternatives.join(QStringLiteral(" | "));
    if (item.optional)
        joined = QLatin1Char('[') + joined + QLatin1Char(']');
    if (item.repeatable)
        joined += QStringLiteral("...");
    return joined;
}

// "velmora-cli write 文件.mbqdx [...] [...]", continued under its first item.
void appendSynopsis(QString &out, const QString &lead, const CommandRow &command)
{
    QString line = lead + QStringLiteral("velmora-cli ") + tableText(command.name);
    // Continuation lines start at this width, under the first item.
    const int indent = displayWidth(line);
    bool itemOnLine = false;
    for (const SynopsisItem &item : synopsis(command)) {
        const QString piece = itemText(item);
        // itemOnLine keeps the first item on the command's line even when it overflows, so a line
        // never holds the command name alone.
        if (itemOnLine && displayWidth(line) + 1 + displayWidth(piece) > kWidth) {
            out += line + QLatin1Char('\n');
            line = spaces(indent);
        }
        line += QLatin1Char(' ') + piece;
        itemOnLine = true;
    }
    out += line + QLatin1Char('\n');
}

void appendOptions(QString &out, const std::vector<const OptionRow *> &rows)
{
    std::vector<std::pair<QString, QString>> table;
    table.reserve(rows.size());
    for (const OptionRow *row : rows)
        table.emplace_back(optionLabel(*row), tableText(row->help));
    appendTable(out, table, 2);
}

// Sections in order: synopses, description, commands, common options, conventions, and exit
// statuses.
QString overview()
{
    QString out = QStringLiteral("用法：velmora-cli 命令 [参数] [选项]\n\n");
    for (const CommandRow &command : commandRows())
        appendSynopsis(out, QStringLiteral("  "), command);
    out += QLatin1Char('\n');
    appendParagraphs(out, overviewText(), 0);

    out += QStringLiteral("\n命令：\n");
    std::vector<std::pair<QString, QString>> commands;
    for (const CommandRow &command : commandRows())
        commands.emplace_back(tableText(command.name), tableText(command.summary));
    appendTable(out, commands, 2);

    out += QStringLiteral("\n通用选项：\n");
    std::vector<const OptionRow *> common;
    for (const OptionRow &row : optionRows()) {
        // Options taken by more than one command, or anywhere, are listed here once instead of
        // under each command.
        if (isCommonOption(row))
            common.push_back(&row);
    }
    appendOptions(out, common);
    out += QLatin1Char('\n');
    appendParagraphs(out, conventionsText(), 0);
    appendParagraphs(out, "各命令的用法和它的其他选项：velmora-cli help 命令\n", 0);

    out += QStringLiteral("\n退出状态：\n");
    std::vector<std::pair<QString, QString>> statuses;
    for (const ExitStatusRow &row : exitStatusRows())
        statuses.emplace_back(QString::number(row.code), tableText(row.meaning));
    appendTable(out, statuses, 2);
    return out;
}

QString commandHelp(const CommandRow &command)
{
    QString out;
    appendSynopsis(out, QStringLiteral("用法："), command);
    out += QLatin1Char('\n');
    appendParagraphs(out, command.description, 0);
    out += QStringLiteral("\n选项：\n");
    std::vector<const OptionRow *> rows;
    for (const OptionRow &row : optionRows()) {
        if (takes(row, command.command))
            rows.push_back(&row);
    }
    appendOptions(out, rows);
    return out;
}

} // namespace

// With no topic, or a command that findCommand() does not find, the overview is returned.
QString helpText(std::optional<Command> topic)
{
    const CommandRow *command = topic ? findCommand(*topic) : nullptr;
    return command ? commandHelp(*command) : overview();
}

// Items in order: the operand, then the required options, then the optional ones, each group in
// table order. Options marked anywhere are left out.
std::vector<SynopsisItem> synopsis(const CommandRow &command)
{
    std::vector<SynopsisItem> items;
    if (command.operand)
        items.push_back({ command.operand, {}, command.operandOptional, false });
    // The options that must be given first; an option with an alternative
    // comes once, with its alternative.
    for (const bool required : { true, false }) {
        for (const OptionRow &row : optionRows()) {
            if (row.anywhere || !contains(row.takenBy, command.command)
                || contains(row.requiredBy, command.command) != required
                || (row.alternativeTo && *row.alternativeTo < row.id))
                continue;
            SynopsisItem item;
            item.options.push_back(&row);
            if (row.alternativeTo)
                item.options.push_back(&findOption(*row.alternativeTo));
            item.optional = !required;
            // Repeatable items get "..." in itemText().
            item.repeatable = contains(row.repeatableIn, command.command);
            items.push_back(std::move(item));
        }
    }
    return items;
}

// takenBy is used as a bit mask of commands. x & (x-1) clears the lowest set bit: 0b0100 gives 0
// (one command), 0b0110 gives 0b0100 (two commands).
bool isCommonOption(const OptionRow &row)
{
    // More than one bit set: more than one command.
    return row.anywhere || (row.takenBy & (row.takenBy - 1)) != 0;
}

std::span<const ExitStatusRow> exitStatusRows()
{
    return kExitStatuses;
}

const char *overviewText()
{
    return "把配置写入家庭影院控制器、擦除、设置数据间隔或四个设备端口的波特率，或显示控制器发回的数据。"
           "发送的帧和间隔与窗口程序完全相同，但不询问确认。\n"
           "此外还可以把设备手册上的指令写法转换为十六进制（hex）、向直接连接的设备试发一条指令（send），"
           "以及列出配置文件中的指令（show），与窗口程序的命令助手相同。\n"
           "给了多个 --port 或 --device 时，各端口同时进行同一操作，每个端口的帧和间隔都与单独操作时相同；"
           "最后逐个列出各端口的结果。\n"
           "进度显示在标准错误上：终端中为进度条（多个端口时每个端口一行），否则每帧一行（多个端口时带端口前"
           "缀）。"
           "控制器发回的数据与 listen 一样显示在标准输出上，一条一行。\n"
           "每次操作（完成、未送达或中断）都在设置文件夹的 记录.csv 中追加一行，与窗口程序共用；"
           "--record 改用别的文件，--no-record 不记录。\n";
}

const char *conventionsText()
{
    return "选项写在命令前后都可以；取值可以写成 --port 3、--port=3、-p 3 或 -p3。"
           "-- 之后的参数都不当作选项（例如以 - 开头的文件名）。"
           "除操作命令的 --port 和 --device 外，每个选项只能给一次。\n";
}

const char *portNumbersText()
{
    return "端口号 N 与窗口程序中的含义相同。Windows 上端口 N 即 COMN。"
           "Linux 和 macOS 上先找程序目录中的 ports/COMN（安装的程序，如在 /usr/bin，或所在目录不可写时，"
           "则为 ~/.config/velmora/ports/COMN，macOS 上为 "
           "~/Library/Preferences/velmora/ports/"
           "COMN）：它是指向串口设备的符号链接，用来把一个适配器固定为一个编号；"
           "没有这个链接时，端口 N 是系统列出的第 N 个串口，USB "
           "转串口适配器在前，各组按名称的自然顺序排列。\n"
           "使用者需要有访问串口设备的权限（Debian 上为 dialout 组的成员）。\n";
}

std::span<const ExampleRow> exampleRows()
{
    return kExamples;
}

// Marks the characters that displayWidth() counts as two columns. Each UTF-16 unit is judged
// alone, so a character outside the basic plane counts as two narrow units.
bool isWide(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF && u != 0x303F)
        || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F)
        || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
}

namespace {

bool isHan(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

} // namespace

// Curly quotes and the ellipsis count as Chinese text here even though they are narrow. This
// matters where lines join in manualText() and where lineBreaks() allows breaks.
bool isChineseText(QChar c)
{
    static const QString quotes = QStringLiteral("“”‘’…");
    return isWide(c) || quotes.contains(c);
}

std::vector<bool> lineBreaks(const QString &text)
{
    const auto size = std::size_t(text.size());
    // There are size+1 entries so that the end position is a valid index, but only positions
    // strictly inside the text are ever set.
    std::vector<bool> breaks(size + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        if (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity)
            breaks[std::size_t(at)] = true;
    }
    // Text without spaces that is not Chinese is one word: the language
    // rules would break "--no-record" after its dashes and a path after
    // its slashes. A space ends a word before anything but a closing mark
    // (the rules keep "如 /dev/ttyUSB0" together), and so does a Chinese
    // closing mark ("3、-p 3").
    static const QString closing = QStringLiteral(",.;:!?)]}，。、；：？！）》」』】”’");
    for (std::size_t i = 1; i < size; ++i) {
        const QChar before = text[qsizetype(i - 1)];
        const QChar after = text[qsizetype(i)];
        if (after.isSpace() || closing.contains(after))
            continue;
        // In "3、-p 3", the wide closing mark "、" before "-" allows a break there. In "no-record"
        // both neighbours are non-Chinese, so the finder's break after "-" is removed.
        if (before.isSpace() || (isWide(before) && closing.contains(before)))
            breaks[i] = true;
        else if (!isChineseText(before) && !isChineseText(after))
            breaks[i] = false;
    }
    // Chinese words, the longest that the list knows first.
    const int longest = longestChineseWord();
    for (qsizetype i = 0; i < text.size();) {
        if (!isHan(text[i])) {
            ++i;
            continue;
        }
        // Lengths are tried from the longest known word down to 2. If none matches, length ends at
        // 1 and the scan moves on one character. A match of length 2 at i clears the break before
        // i+1, and the scan continues at i+2.
        qsizetype length = std::min<qsizetype>(longest, text.size() - i);
        for (; length > 1; --length) {
            const QStringView candidate = QStringView(text).mid(i, length);
            if (std::all_of(candidate.begin(), candidate.end(), isHan) && isChineseWord(candidate))
                break;
        }
        for (qsizetype inside = i + 1; inside < i + length; ++inside)
            breaks[std::size_t(inside)] = false;
        i += std::max<qsizetype>(length, 1);
    }
    return breaks;
}

// Terminal columns: 2 for each wide UTF-16 unit, 1 for every other unit, including combining
// marks.
int displayWidth(const QString &text)
{
    int width = 0;
    for (QChar c : text)
        width += isWide(c) ? 2 : 1;
    return width;
}

} // namespace velmora::cli
