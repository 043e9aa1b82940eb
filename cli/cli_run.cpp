#include "cli/cli_run.h"

#include "cli/cli_help.h"
#include "cli/console.h"
#include "cli/library_commands.h"
#include "cli/parallel_run.h"
#include "cli/port_job.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "config/line_log.h"
#include "config/operation_record.h"
#include "config/settings_folder.h"
#include "config/unfinished_save.h"
#include "link/adapter_identity.h"
#include "model/command_notation_text.h"
#include "model/gbk_text.h"
#include "model/text_to_int.h"
#include "protocol/termination_request.h"
#include "protocol/test_send.h"
#include "texts/failure_texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <algorithm>
#include <filesystem>

namespace velmora::cli {

namespace {

// A path given on the command line made whole by its bytes.
QString absoluteText(const QString &given)
{
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(fsPath(given), error);
    return error ? given : textOfPath(whole);
}

QString hexBytes(const std::vector<std::uint8_t> &bytes)
{
    return fromAscii(formatHexText(bytes));
}

void sayError(Console &console, const QString &text)
{
    console.err(errorLine(text));
}

// A slot that cannot be written, named as the window labels it.
QString rejectionMessage(const QString &file, const SlotRejection &rejection)
{
    const QString reason = rejection.verdict == CommandTextVerdict::TooLong ? QStringLiteral("超过 20 个字节")
                                                                            : QStringLiteral("不是十六进制");
    return QStringLiteral("%1：%2 的指令%3：%4")
        .arg(file, slotCaption(*rejection.slot), reason, fromGbk(rejection.text));
}

// The device as --device gives it. The serial-port library takes a name
// without a folder for one in /dev (ttyUSB0) and any other name as a path
// from the root: a path relative to the working folder must be made whole,
// by its bytes (the working folder's name need not be UTF-8).
QString devicePath(const QString &given)
{
    if (!given.contains(QLatin1Char('/')) || !QDir::isRelativePath(given))
        return given;
    return absoluteText(given);
}

// The file's configuration, or the reason it has none, told on the error
// stream.
std::optional<Configuration> loadFile(const QString &file, Console &console)
{
    const auto loaded = loadConfiguration(fsPath(file));
    if (!loaded) {
        if (loaded.reason().kind == FileError::Kind::Missing)
            sayError(console, QStringLiteral("找不到配置文件 %1").arg(file));
        else
            sayError(
                console, QStringLiteral("无法读取配置文件 %1：%2").arg(file, fileErrorText(loaded.reason())));
        return std::nullopt;
    }
    // Anything else written would replace the controller's whole table with
    // an empty one; shown, it would list nothing and say nothing.
    if (!loaded.value().recognised) {
        sayError(console, QStringLiteral("%1 不是配置文件：其中没有任何配置的小节").arg(file));
        return std::nullopt;
    }
    return loaded.value().values;
}

// The text's bytes, or its first faults told where they stand and how many
// there are: thousands of lines would bury the first, and placing each
// costs a pass over the text before it.
std::optional<std::vector<std::uint8_t>> commandBytes(const QString &text, InputNotation notation,
    const std::optional<ChecksumRequest> &checksum, Console &console)
{
    constexpr std::size_t kShownFaults = 10;
    CommandBuild build = buildCommand(utf16View(text), notation, checksum);
    if (build.ok())
        return std::move(build.bytes);
    const std::size_t shown = std::min(build.errors.size(), kShownFaults);
    for (std::size_t i = 0; i < shown; ++i)
        sayError(console, describeNotationError(build.errors[i], text, build));
    if (build.errors.size() > shown)
        sayError(console, QStringLiteral("共 %1 处错误，以上是前 %2 处").arg(build.errors.size()).arg(shown));
    return std::nullopt;
}

// Text of two-digit hex groups apart ("AA 55 01"): most likely pasted hex
// that mixed notation reads as ASCII characters.
bool looksLikeSpacedHex(const QString &text)
{
    const auto hexDigit = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
    };
    const QStringList groups = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return groups.size() >= 2 && std::all_of(groups.begin(), groups.end(), [&hexDigit](const QString &group) {
        return group.size() == 2 && hexDigit(group[0]) && hexDigit(group[1]);
    });
}

int hex(const CliOptions &options, Console &console)
{
    if (options.input == InputNotation::Mixed && looksLikeSpacedHex(options.text))
        sayError(console,
            QStringLiteral(
                "注意：“%1”看起来是十六进制字节，这里按 ASCII 字符读取；要按十六进制读取请加 --input hex")
                .arg(options.text));
    std::optional<ChecksumRequest> checksum;
    if (options.checksum)
        checksum = ChecksumRequest { *options.checksum, std::size_t(options.from.value_or(1)),
            std::size_t(options.to.value_or(0)) };
    const auto bytes = commandBytes(options.text, options.input, checksum, console);
    if (!bytes)
        return kBadInput;
    console.out(fromAscii(formatHexText(*bytes)) + QLatin1Char('\n'));
    return kSuccess;
}

// Columns padded to the widest entry, wide characters counted twice.
QString padded(const QString &text, int width)
{
    return text + QString(std::max(width - displayWidth(text), 0), QLatin1Char(' '));
}

int show(const CliOptions &options, Console &console)
{
    const auto values = loadFile(options.file, console);
    if (!values)
        return kBadInput;
    struct Row {
        QString group, name, hex, ascii, warning;
    };
    std::vector<Row> rows;
    int groupWidth = 0;
    int nameWidth = 0;
    int hexWidth = 0;
    for (const CommandSlot &slot : SlotTable::all()) {
        const std::string &text = values->commands[slot];
        const CommandTextInspection inspection = inspectCommandText(text);
        if (inspection.digits == 0 && inspection.verdict == CommandTextVerdict::Legal)
            continue;
        Row row { fromGbk(slot.section()), slotLabel(slot), {}, {}, commandTextWarning(inspection) };
        // What a write would refuse is shown as it stands; the rest as the
        // bytes it sends.
        if (inspection.verdict == CommandTextVerdict::Legal) {
            row.hex = fromAscii(formatHexText(inspection.bytes));
            row.ascii = fromAscii(formatNotation(inspection.bytes, ControlStyle::Named));
        } else {
            row.hex = fromGbk(text);
        }
        groupWidth = std::max(groupWidth, displayWidth(row.group));
        nameWidth = std::max(nameWidth, displayWidth(row.name));
        if (row.warning.isEmpty())
            hexWidth = std::max(hexWidth, displayWidth(row.hex));
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        sayError(console, QStringLiteral("%1 中没有任何指令").arg(options.file));
        return kSuccess;
    }
    // Marked slots stand out at the start of their line; the reason ends it.
    for (const Row &row : rows) {
        QString line = (row.warning.isEmpty() ? QStringLiteral("  ") : QStringLiteral("! "))
            + padded(row.group, groupWidth) + QStringLiteral("  ") + padded(row.name, nameWidth)
            + QStringLiteral("  ");
        if (row.ascii.isEmpty())
            line += row.hex;
        else
            line += padded(row.hex, hexWidth) + QStringLiteral("  ") + row.ascii;
        if (!row.warning.isEmpty())
            line += QStringLiteral("  ") + row.warning;
        console.out(line + QLatin1Char('\n'));
    }
    return kSuccess;
}

// A reply as the helper lists it: time since sending, hex, ASCII reading.
QString replyLine(const TestSendReply &reply)
{
    return QStringLiteral("+%1  %2  %3")
        .arg(reply.ms)
        .arg(fromAscii(formatHexText(reply.bytes)),
            fromAscii(formatNotation(reply.bytes, ControlStyle::Named)));
}

// The folder where port numbers are pinned, as the window finds it: the
// program's own (by its bytes), or the user's for an installed copy.
Result<std::filesystem::path, std::error_code> pinningFolder()
{
    const auto program = programFolder();
    if (!program)
        return failure(program.reason());
    return settingsDirectory(program.value(), fsPath(userConfigDirectory()));
}

// Why no port number is given out, when ports/ is there but cannot be
// read as a folder; empty otherwise.
QString pinFolderProblem(const std::filesystem::path &folder)
{
    const std::error_code unreadable = readPinFolder(folder).unreadable;
    if (!unreadable)
        return {};
    QString why;
    if (unreadable == std::errc::not_a_directory)
        why = QStringLiteral("不是文件夹");
    else if (unreadable == std::errc::no_such_file_or_directory)
        why = QStringLiteral("是指向不存在之处的链接");
    else if (unreadable == std::errc::too_many_symbolic_link_levels)
        why = QStringLiteral("是循环的链接");
    else if (unreadable == std::errc::permission_denied)
        why = QStringLiteral("无权读取");
    else
        why = QStringLiteral("无法读取：") + QString::fromLocal8Bit(unreadable.message());
    return QStringLiteral("%1 %2；其中固定了哪些端口号无从得知，所以任何端口号都不使用")
        .arg(displayPath(folder / "ports"), why);
}

// Where the record goes unless the command line says otherwise: beside
// the window's, in the settings folder (the user's when the program's own
// cannot be told).
QString defaultRecordFile(const CliContext &context)
{
    std::filesystem::path folder = fsPath(context.settingsFolder);
    if (context.settingsFolder.isEmpty()) {
        const auto pinned = pinningFolder();
        folder = pinned ? pinned.value() : fsPath(userConfigDirectory());
    }
    // The user's folder may not exist before the first record.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return textOfPath(folder / fsPath(recordFileName()));
}

// One port a line, as the window's port menu lists them; tab-separated
// columns for scripts (a tab or line break in a value becomes a space).
void printPorts(Console &console, const QList<PortEntry> &ports, bool tsv)
{
    if (!tsv && ports.isEmpty()) {
        console.out(QStringLiteral("没有找到串口\n"));
        return;
    }
    for (const PortEntry &entry : ports) {
        if (!tsv) {
            console.out(portEntryText(entry) + QLatin1Char('\n'));
            continue;
        }
        QStringList columns { QString::number(entry.number), entry.device, usbId(entry),
            entry.description.isEmpty() ? entry.manufacturer : entry.description, entry.alias, entry.pin };
        for (QString &column : columns)
            column.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        console.out(columns.join(QLatin1Char('\t')) + QLatin1Char('\n'));
    }
}

int send(const CliOptions &options, const CliContext &context, Console &console)
{
    const auto bytes = commandBytes(options.text, InputNotation::Hex, std::nullopt, console);
    if (!bytes)
        return kBadInput;
    if (bytes->empty()) {
        sayError(console, QStringLiteral("没有要发送的字节"));
        return kBadInput;
    }
    // One port: the table refuses a second.
    const PortGiven given = options.ports.empty() ? PortGiven { 1, {} } : options.ports.front();
    PortResolver resolver = context.resolver;
    PortNaming naming = PortNaming::ByNumber;
    if (!given.number) {
        resolver = [device = devicePath(given.device)](int) { return device; };
        naming = PortNaming::ByDevice;
    } else if (!resolver) {
        // Port n as the window and the other commands find it.
        const auto folder = pinningFolder();
        if (!folder) {
            sayError(console,
                programFolderText(folder.reason())
                    + QStringLiteral("，无法确定端口 %1 是哪个设备").arg(*given.number));
            return kPortFailed;
        }
        if (const QString problem = pinFolderProblem(folder.value()); !problem.isEmpty())
            sayError(console, problem);
        resolver = defaultPortResolver([folder = folder.value()] { return folder; });
    }
    TestSendRequest request;
    request.portNumber = given.number.value_or(1);
    request.baudRate = options.rate.value_or(9600);
    request.bytes = *bytes;
    if (options.seconds)
        request.listenMs = *options.seconds * 1000;

    TestSend testSend(std::move(resolver));
    int replies = 0;
    QObject::connect(&testSend, &TestSend::replyReceived, &testSend, [&](const TestSendReply &reply) {
        console.out(replyLine(reply) + QLatin1Char('\n'));
        ++replies;
    });
    std::optional<TestSendEnd> end;
    QEventLoop loop;
    QObject::connect(&testSend, &TestSend::finished, &loop, [&](TestSendEnd how) {
        end = how;
        loop.quit();
    });
    onTerminationRequest(&loop, [&testSend] { testSend.stop(); });
    if (const auto started = testSend.start(request); !started) {
        const TestSendFailure &failed = started.reason();
        sayError(console, testSendFailureText(failed, naming));
        if (failed.kind == TestSendFailure::Kind::NotOpened)
            return kPortFailed;
        // Ctrl+C while a slow line held the bytes.
        return failed.fault == LineFault::Interrupted ? kInterrupted : kLineFailed;
    }
    // Said only once the bytes have left; the replies go to standard output.
    console.err(QStringLiteral("已发送 %1 字节：%2\n").arg(bytes->size()).arg(hexBytes(*bytes)));
    if (!end)
        loop.exec();
    if (end == TestSendEnd::HungUp) {
        sayError(console, lineFaultText(LineFault::HungUp));
        return kLineFailed;
    }
    if (replies == 0)
        console.err(QStringLiteral("没有收到回复\n"));
    return kSuccess;
}

// Two of the ports given that reach one device (a number and its pin, a
// path and a link to it, two numbers pinned to one adapter): the second
// would find the device taken by the first. Said before any port opens,
// naming both; empty when every port is a device of its own.
QString samePortTwice(const std::vector<PortChoice> &ports, const CliContext &context)
{
    if (ports.size() < 2)
        return {};
    const PortResolver resolver = context.resolver ? context.resolver : resolverFromList(context.portList);
    std::vector<QString> devices;
    devices.reserve(ports.size());
    for (const PortChoice &port : ports)
        devices.push_back(
            port.device.isEmpty() ? (resolver ? resolver(port.number) : QString()) : port.device);
    for (std::size_t i = 0; i < ports.size(); ++i) {
        for (std::size_t j = i + 1; j < ports.size(); ++j) {
            // A number that reaches nothing fails on its own when it opens.
            if (devices[i].isEmpty() || devices[j].isEmpty() || !sameDeviceNode(devices[i], devices[j]))
                continue;
            return QStringLiteral("%1 和 %2 是同一个设备 %3：一个串口只能给一次")
                .arg(ports[i].label(), ports[j].label(), realDeviceText(devices[i]));
        }
    }
    return {};
}

// What every command's handler is given.
struct Invocation {
    const CliOptions &options;
    const CliContext &context;
    Console &console;
};

int runHelp(const Invocation &call)
{
    call.console.out(helpText(call.options.helpTopic));
    return kSuccess;
}

int runVersion(const Invocation &call)
{
    call.console.out(QStringLiteral("velmora-cli %1\n").arg(QCoreApplication::applicationVersion()));
    return kSuccess;
}

int runPorts(const Invocation &call)
{
    PortLister list = call.context.portList;
    if (!list && !call.context.resolver) {
        const auto folder = pinningFolder();
        if (!folder) {
            sayError(
                call.console, programFolderText(folder.reason()) + QStringLiteral("，无法列出固定的端口"));
            return kPortFailed;
        }
        if (const QString problem = pinFolderProblem(folder.value()); !problem.isEmpty())
            sayError(call.console, problem);
        list = defaultPortLister([folder = folder.value()] { return folder; });
    }
    printPorts(call.console, list ? list() : QList<PortEntry> {}, call.options.tsv);
    return kSuccess;
}

int runHex(const Invocation &call)
{
    return hex(call.options, call.console);
}

int runShow(const Invocation &call)
{
    return show(call.options, call.console);
}

int runSend(const Invocation &call)
{
    return send(call.options, call.context, call.console);
}

int runLibraryCommand(const Invocation &call)
{
    return runLibrary(call.options, call.context, call.console);
}

int runOnTheLine(const Invocation &call);

using Handler = int (*)(const Invocation &);

// Every command has its handler here: a command added to the table without
// one does not build (the switch has no default).
Handler handlerOf(Command command)
{
    switch (command) {
    case Command::Write:
    case Command::Erase:
    case Command::Interval:
    case Command::Rates:
    case Command::Listen: return runOnTheLine;
    case Command::Ports: return runPorts;
    case Command::Hex: return runHex;
    case Command::Send: return runSend;
    case Command::Show: return runShow;
    case Command::Library: return runLibraryCommand;
    case Command::Help: return runHelp;
    case Command::Version: return runVersion;
    }
    return nullptr;
}

// The controller operations and listen: the file's checks, the ports, then
// one port or several.
int runOnTheLine(const Invocation &call)
{
    const CliOptions &options = call.options;
    const CliContext &context = call.context;
    Console &console = call.console;
    Job job;
    job.command = options.command;
    const bool numbered = std::any_of(
        options.ports.begin(), options.ports.end(), [](const PortGiven &given) { return given.number; });
    // Without a port given, write takes the file's number and rate, the
    // others port 1 at 9600; a given port takes the file's rate all the same.
    PortChoice fromFile;
    if (options.command == Command::Write) {
        const auto loaded = loadFile(options.file, console);
        if (!loaded)
            return kBadInput;
        // A save in place that did not finish may have left the file part
        // new, part old: such a table is not sent until the user decides.
        // The window decides by the same reading before it opens a file.
        if (const auto found = findUnfinishedSave(fsPath(options.file));
            found && found->state != UnfinishedSave::Copy::SameAsFile) {
            sayError(console, unfinishedSaveText(*found));
            return kBadInput;
        }
        const Configuration &values = *loaded;
        job.request.texts = values.commands;
        // Written, a table without a single command erases the controller's.
        const bool empty = std::all_of(job.request.texts.begin(), job.request.texts.end(),
            [](const std::string &text) { return text.empty(); });
        if (empty && !options.allowEmpty) {
            sayError(console,
                QStringLiteral(
                    "%1 中没有任何指令；写入会清空控制器中的全部学习指令。确要如此，请加 --allow-empty")
                    .arg(options.file));
            return kBadInput;
        }
        if (const auto checked = checkSlotTexts(job.request.texts); !checked) {
            sayError(console, rejectionMessage(options.file, checked.reason()));
            return kBadInput;
        }
        // Sent all the same, as the window sends them, but not unseen.
        for (const CommandSlot &slot : SlotTable::all()) {
            if (const QString warning = commandTextWarning(inspectCommandText(job.request.texts[slot]));
                !warning.isEmpty())
                sayError(
                    console, QStringLiteral("注意：%1：%2：").arg(options.file, slotCaption(slot)) + warning);
        }
        job.request.bindingIndex = options.binding;
        job.source = absoluteText(options.file);
        // The file's own port settings, read as the window reads its boxes.
        // A rate the window could not open with is refused here.
        if (options.ports.empty()) {
            fromFile.number = textToInt(values.portNumber);
            if (!textNumber(values.portNumber))
                sayError(console, QStringLiteral("注意：%1 中的").arg(options.file) + portNotANumberText());
        }
        if (!options.rate) {
            const auto stored = textNumber(values.baudRate);
            if (!stored || *stored <= 0) {
                sayError(console,
                    QStringLiteral("%1 中的波特率“%2”不可用；请用 --rate 指定")
                        .arg(options.file, fromGbk(values.baudRate)));
                return kBadInput;
            }
            fromFile.rate = *stored;
        }
    }
    if (options.rate)
        fromFile.rate = *options.rate;
    job.interval = options.interval.toStdString();
    job.rates = options.rates;
    job.seconds = options.seconds;

    std::vector<PortChoice> ports;
    for (const PortGiven &given : options.ports)
        ports.push_back(
            { given.number.value_or(1), given.number ? QString() : devicePath(given.device), fromFile.rate });
    if (ports.empty())
        ports.push_back(fromFile);

    CliContext resolved = context;
    if ((numbered || options.ports.empty()) && !context.resolver && !context.portList) {
        // Port n as the window finds it: pinned in the settings folder, else
        // listed. Without the folder a pinned number could not be told from
        // a listed one: nothing is opened then.
        const auto folder = pinningFolder();
        if (!folder) {
            sayError(console,
                programFolderText(folder.reason())
                    + QStringLiteral("，无法确定端口 %1 是哪个设备").arg(ports.front().number));
            return kPortFailed;
        }
        if (const QString problem = pinFolderProblem(folder.value()); !problem.isEmpty())
            sayError(console, problem);
        resolved.resolver = defaultPortResolver([folder = folder.value()] { return folder; });
        resolved.portList = defaultPortLister([folder = folder.value()] { return folder; });
    }
    if (const QString twice = samePortTwice(ports, resolved); !twice.isEmpty()) {
        sayError(console, twice);
        return kBadInput;
    }
    if (options.command != Command::Listen && !options.noRecord)
        job.recordFile = options.record.isEmpty() ? defaultRecordFile(context) : options.record;
    if (!options.log.isEmpty())
        job.log = std::make_shared<LineLog>(options.log);
    return runOnPorts(job, ports, console, resolved);
}

} // namespace

int runCommand(const CliOptions &options, const CliContext &context)
{
    Console &console = context.console ? *context.console : systemConsole();
    return handlerOf(options.command)(Invocation { options, context, console });
}

int runCli(const QStringList &arguments, const CliContext &context)
{
    const auto parsed = parseCommandLine(arguments);
    if (!parsed) {
        Console &console = context.console ? *context.console : systemConsole();
        console.err(errorLine(parsed.reason().message));
        console.err(parsed.reason().hint + QLatin1Char('\n'));
        return kBadInput;
    }
    return runCommand(parsed.value(), context);
}

} // namespace velmora::cli
