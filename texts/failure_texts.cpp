/*
 * Builds the Chinese messages the user sees for serial port and file problems: why a port would
 * not open, how a listed or opened port is named, line faults, file errors, an unfinished save and
 * a failed test send. Error codes reach words through systemErrorText, which tries its own table,
 * then platformErrorWords, then falls back to the number and the system's text. startFailureText,
 * fileErrorText and programFolderText all go through it. Port names come from portName according
 * to PortNaming, and device paths pass through shownDevice before display.
 */
#include "texts/failure_texts.h"

#include <QDir>

#include "config/file_locations.h"
#include "texts/system_error_words.h"

#include <QDateTime>
#include <QStringList>

#include <chrono>

namespace velmora {

namespace {

// The port as the user named it: "端口 3（/dev/ttyUSB0）", "端口 3" when the
// number named no device, or the device alone.
QString portName(const StartError &error, PortNaming naming)
{
    // By device, only the device is named; the first two forms end in a space that separates the
    // name from the words appended after it.
    if (naming == PortNaming::ByDevice)
        return QStringLiteral("设备 %1 ").arg(error.device);
    // Without a device the port number alone is shown.
    if (error.device.isEmpty())
        return QStringLiteral("端口 %1 ").arg(error.portNumber);
    return QStringLiteral("端口 %1（%2）").arg(error.portNumber).arg(error.device);
}

// A device as the user knows it: COM3 rather than the \\.\COM3 it is opened by.
QString shownDevice(const QString &device)
{
    const QString systemPrefix = QStringLiteral("\\\\.\\");
    // Devices without the prefix are returned unchanged.
    return device.startsWith(systemPrefix) ? device.mid(systemPrefix.size()) : device;
}

// The adapter's own words and id: "USB-SERIAL CH340  1A86:7523".
QString adapterText(const PortEntry &entry)
{
    QStringList parts;
    // The description wins, and the manufacturer is used only when the description is empty.
    if (!entry.description.isEmpty())
        parts.append(entry.description);
    else if (!entry.manufacturer.isEmpty())
        parts.append(entry.manufacturer);
    if (const QString id = usbId(entry); !id.isEmpty())
        parts.append(id);
    // Parts are separated by two spaces, and with neither words nor an id the result is empty.
    return parts.join(QStringLiteral("  "));
}

} // namespace

QString usbId(const PortEntry &entry)
{
    // With no vendor id there is no id at all, even when a product id is known.
    if (!entry.vendorId)
        return {};
    // Four upper-case hex digits, zero padded; the product id follows a colon only when present.
    QString id = QStringLiteral("%1").arg(*entry.vendorId, 4, 16, QLatin1Char('0')).toUpper();
    if (entry.productId)
        id += QStringLiteral(":%1").arg(*entry.productId, 4, 16, QLatin1Char('0')).toUpper();
    return id;
}

QString startFailureText(const StartError &error, PortNaming naming)
{
    const QString port = portName(error, naming);
    switch (error.kind) {
    case StartError::Kind::NoSuchPort: return port + QStringLiteral("不存在");
    // The busy checks run from most to least specific: this process, another copy of this program,
    // another program with name and pid, pid alone, an odd lock file, then no detail at all.
    case StartError::Kind::PortBusy:
        // Another program's name here would send the user looking for a
        // program that is not in the way.
        if (error.heldByThisProcess)
            return port + QStringLiteral("被本程序占用（本程序已打开同一设备）");
        if (error.heldByThisProgram)
            return port
                + QStringLiteral("被本程序的另一个副本占用（%1，进程 %2）")
                      .arg(error.holderName)
                      .arg(error.holderPid);
        if (error.holderPid > 0 && !error.holderName.isEmpty())
            return port
                + QStringLiteral("被其他程序占用（%1，进程 %2）").arg(error.holderName).arg(error.holderPid);
        if (error.holderPid > 0)
            return port + QStringLiteral("被其他程序占用（进程 %1）").arg(error.holderPid);
        if (!error.strangeLockFile.isEmpty())
            return port
                + QStringLiteral("被其他程序占用（锁文件 %1 不是普通文件）").arg(error.strangeLockFile);
        return port + QStringLiteral("被其他程序占用");
    case StartError::Kind::AccessDenied: {
        // The system's words say no more than these (and in English).
        const QString text = port + QStringLiteral("无权打开");
        const QString remedy = accessRemedyText(error);
        // The remedy is joined with a full stop only when accessRemedyText returns one.
        return remedy.isEmpty() ? text : text + QStringLiteral("。") + remedy;
    }
    case StartError::Kind::RateRefused: return port + QStringLiteral("不支持波特率 %1").arg(error.baudRate);
    case StartError::Kind::OpenFailed:
        // An error code is preferred over the library's text.
        if (error.system)
            return port + QStringLiteral("无法打开：%1").arg(systemErrorText(error.system));
        if (error.systemText.isEmpty())
            return port + QStringLiteral("无法打开");
        // Only the library's words are known: beside Chinese ones, never alone.
        return port + QStringLiteral("无法打开（系统的说明：%1）").arg(error.systemText);
    case StartError::Kind::NotADevice: return port + QStringLiteral("不是串口设备");
    case StartError::Kind::NameNotUsable:
        return port
            + QStringLiteral("的名称不是 UTF-8，串口库无法按这个名称打开它；"
                             "请改用名称为 UTF-8 的符号链接指向它");
    }
    // Reached only for a kind outside the enumerators.
    return port + QStringLiteral("无法打开");
}

QString accessRemedyText(const StartError &error)
{
    // Only an access-denied error that names a group gets a remedy.
    if (error.kind != StartError::Kind::AccessDenied || error.group.isEmpty())
        return {};
    // With no known user, the generic word for a user name goes into the text.
    const QString user = error.user.isEmpty() ? QStringLiteral("用户名") : error.user;
    // Already in the group but not yet active, only logging out and in is needed; otherwise the
    // usermod command names the group, then the user.
    if (error.groupNotYetActive)
        return QStringLiteral("用户 %1 已加入 %2 组，注销并重新登录后生效").arg(user, error.group);
    return QStringLiteral("请执行 sudo usermod -aG %1 %2，然后注销并重新登录").arg(error.group, user);
}

QString portNotANumberText()
{
    return QStringLiteral("端口号为空或不是数字，按端口 1 打开");
}

QString rateNotANumberText()
{
    return QStringLiteral("波特率为空或不是数字，串口未打开");
}

QString portEntryText(const PortEntry &entry)
{
    QStringList parts;
    // A number of 0 or less gets the no-number label.
    parts.append(entry.number > 0 ? QStringLiteral("端口 %1").arg(entry.number) : QStringLiteral("无端口号"));
    // With no device, the pin is shown, marked as absent.
    if (entry.device.isEmpty())
        parts.append(QStringLiteral("%1（设备不在）").arg(entry.pin));
    else
        parts.append(shownDevice(entry.device));
    if (const QString adapter = adapterText(entry); !adapter.isEmpty())
        parts.append(adapter);
    // An alias goes last; otherwise the pin is added with a via prefix, but only when it was not
    // already shown in place of the device.
    if (!entry.alias.isEmpty())
        parts.append(entry.alias);
    else if (!entry.pin.isEmpty() && !entry.device.isEmpty())
        parts.append(QStringLiteral("经 %1").arg(entry.pin));
    return parts.join(QStringLiteral("  "));
}

QString builtInPortWarning(const PortEntry &entry)
{
    // Empty unless the entry is built in by its position.
    if (!entry.builtInByPosition())
        return {};
    return QStringLiteral("端口 %1 是计算机自带的串口 %2，不是 USB 转串口适配器（如 CH340）")
        .arg(entry.number)
        .arg(shownDevice(entry.device));
}

QString openedPortText(const PortEntry &entry)
{
    // For a built-in port, the warning replaces the opened text altogether.
    if (const QString warning = builtInPortWarning(entry); !warning.isEmpty())
        return QStringLiteral("注意：") + warning;
    const QString adapter = adapterText(entry);
    const QString device = shownDevice(entry.device);
    // The adapter part is put in brackets and left out when adapterText is empty.
    return adapter.isEmpty() ? QStringLiteral("已打开 %1").arg(device)
                             : QStringLiteral("已打开 %1（%2）").arg(device, adapter);
}

QString lineLostText(const QString &device)
{
    return QStringLiteral("串口连接已中断：%1 已断开").arg(shownDevice(device));
}

QString lineBackText(const QString &device)
{
    return QStringLiteral("%1 已重新接入，点击“启动”重新打开").arg(shownDevice(device));
}

QString systemErrorText(const std::error_code &error)
{
    struct Words {
        std::errc condition;
        const char *text;
    };
    // Every error that opening, reading, writing or locking a file or a
    // port can meet, in the user's words.
    static constexpr Words kWords[] = {
        { std::errc::permission_denied, "没有权限" },
        { std::errc::operation_not_permitted, "不允许此操作" },
        { std::errc::no_such_file_or_directory, "文件或文件夹不存在" },
        { std::errc::device_or_resource_busy, "设备或资源正忙" },
        { std::errc::no_space_on_device, "磁盘空间不足" },
        { std::errc::read_only_file_system, "文件系统为只读" },
        { std::errc::io_error, "读写设备出错" },
        { std::errc::is_a_directory, "这是一个文件夹" },
        { std::errc::not_a_directory, "路径中有一段不是文件夹" },
        { std::errc::file_exists, "文件已存在" },
        { std::errc::filename_too_long, "文件名过长" },
        { std::errc::too_many_symbolic_link_levels, "符号链接层数过多（或链接成环）" },
        { std::errc::too_many_files_open, "本程序打开的文件过多" },
        { std::errc::too_many_files_open_in_system, "系统打开的文件过多" },
        { std::errc::not_enough_memory, "内存不足" },
        { std::errc::file_too_large, "文件过大" },
        { std::errc::value_too_large, "文件过大，无法处理" },
        { std::errc::resource_unavailable_try_again, "资源暂时不可用" },
        { std::errc::inappropriate_io_control_operation, "不是终端设备（不是串口）" },
        { std::errc::no_such_device_or_address, "设备不存在或未连接" },
        { std::errc::no_such_device, "没有这个设备" },
        { std::errc::interrupted, "操作被中断" },
        { std::errc::text_file_busy, "文件正被执行，无法写入" },
        { std::errc::timed_out, "操作超时" },
        { std::errc::connection_refused, "连接被拒绝" },
        { std::errc::host_unreachable, "无法到达对方主机" },
        { std::errc::network_unreachable, "网络不可达" },
        { std::errc::network_down, "网络已断开" },
        { std::errc::connection_reset, "连接被对方重置" },
        { std::errc::connection_aborted, "连接被中止" },
        { std::errc::not_connected, "连接未建立" },
        { std::errc::broken_pipe, "连接的另一端已关闭" },
        { std::errc::bad_file_descriptor, "文件句柄无效" },
        { std::errc::invalid_argument, "参数无效（设备不支持此设置）" },
        { std::errc::no_lock_available, "无法加锁（文件系统不支持或锁已用完）" },
        { std::errc::resource_deadlock_would_occur, "加锁会造成死锁" },
        { std::errc::function_not_supported, "系统不支持此操作" },
        { std::errc::not_supported, "不支持此操作" },
        { std::errc::operation_not_supported, "不支持此操作" },
        { std::errc::cross_device_link, "不能跨文件系统移动" },
        { std::errc::too_many_links, "文件的链接数过多" },
        { std::errc::no_buffer_space, "系统缓冲区不足" },
        { std::errc::operation_canceled, "操作已取消" },
        { std::errc::protocol_error, "协议错误" },
        { std::errc::directory_not_empty, "文件夹不是空的" },
        { std::errc::argument_list_too_long, "参数过长" },
    };
    // Entries are compared in order and the first match wins. Comparing an error_code with
    // std::errc goes through error conditions, so a system code equivalent to a generic one
    // matches.
    for (const Words &words : kWords) {
        if (error == words.condition)
            return QString::fromUtf8(words.text);
    }
    // Codes the table lacks get a platform's own words when platformErrorWords has any.
    if (const char *words = platformErrorWords(error))
        return QString::fromUtf8(words);
    // One no table has: its number, and the system's own words only as a
    // second reading beside Chinese ones.
    return QStringLiteral("系统错误 %1（系统的说明：%2）")
        .arg(error.value())
        .arg(QString::fromLocal8Bit(error.message()));
}

QString programFolderText(const std::error_code &error)
{
    // The error's words go in brackets after the not-found text.
    return QStringLiteral("找不到程序所在的文件夹（%1）").arg(systemErrorText(error));
}

QString lineFaultText(LineFault fault)
{
    switch (fault) {
    case LineFault::NotOpen: return QStringLiteral("串口未打开");
    case LineFault::WriteError: return QStringLiteral("串口写入出错");
    case LineFault::HungUp: return QStringLiteral("串口连接已中断");
    case LineFault::TimedOut: return QStringLiteral("串口发送超时（线路停滞或对方不接收）");
    case LineFault::Interrupted: return QStringLiteral("发送被中断（程序收到结束请求）");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("串口出错");
}

QString fileErrorText(const FileError &error)
{
    // A zero error code leaves the system words empty, so withSystem then adds nothing.
    const QString system = error.system ? systemErrorText(error.system) : QString();
    // Only Unreadable, WriteFailed and the fallback carry the system words.
    const auto withSystem = [&system](const QString &text) {
        return system.isEmpty() ? text : text + QStringLiteral("（%1）").arg(system);
    };
    switch (error.kind) {
    case FileError::Kind::Missing: return QStringLiteral("文件不存在");
    case FileError::Kind::NotAFile: return QStringLiteral("不是普通文件");
    case FileError::Kind::Unreadable: return withSystem(QStringLiteral("无法读取"));
    case FileError::Kind::ReadOnly: return QStringLiteral("文件为只读");
    case FileError::Kind::LinkLoop: return QStringLiteral("符号链接无法解析");
    case FileError::Kind::WriteFailed: return withSystem(QStringLiteral("无法写入"));
    case FileError::Kind::NothingToStore: return QStringLiteral("没有可保存的内容");
    case FileError::Kind::CopyLeftBehind:
        return QStringLiteral("上次保存未完成，同一文件夹中留有原内容的副本；请先恢复或删除该副本");
    }
    return withSystem(QStringLiteral("文件出错"));
}

QString sessionLogNotWrittenText(const QString &folder, const FileError &error)
{
    // No folder where the system names none (its temporary folder is not
    // there).
    const QString where
        = folder.isEmpty() ? QString() : QStringLiteral(" ") + QDir::toNativeSeparators(folder);
    return QStringLiteral("会话记录无法写入临时文件夹%1：%2；操作照常进行，保存记录将缺少未写入的部分")
        .arg(where, fileErrorText(error));
}

namespace {

QString heldText(const HeldConfiguration &held)
{
    // An unreadable file reports only that, without counts or a time.
    if (!held.readable)
        return QStringLiteral("无法读取");
    QString text = QStringLiteral("%1 条指令，%2 字节").arg(held.commands).arg(held.bytes);
    if (held.modified) {
        // The file clock time is converted to the system clock, cut to whole seconds, then shown
        // in local time.
        const auto since = std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(*held.modified).time_since_epoch());
        text += QStringLiteral("，修改于 %1")
                    .arg(QDateTime::fromSecsSinceEpoch(since.count())
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    return text;
}

} // namespace

QString unfinishedSaveHoldings(const UnfinishedSave &found)
{
    // The current file comes first, then the copy, on separate lines joined with a bare newline.
    return QStringLiteral("现在的文件：%1\n原内容的副本：%2")
        .arg(heldText(found.inFile), heldText(found.inCopy));
}

QString unfinishedSaveText(const UnfinishedSave &found)
{
    const QString file = displayPath(found.file);
    const QString copy = displayPath(found.copy);
    // A copy that is not whole cannot restore the file, so this text asks the user to check the
    // file and move the copy away instead of restoring from it.
    if (found.state == UnfinishedSave::Copy::NotWhole)
        return QStringLiteral("配置文件 %1 的上次保存未完成，但留下的副本 %2 不完整，不能用来恢复；"
                              "文件本身可能仍是完整的。请检查该文件，把副本移走或删除后再使用\n%3")
            .arg(file, copy, unfinishedSaveHoldings(found));
    return QStringLiteral("配置文件 %1 的上次保存未完成，内容可能不完整；原内容的副本在 %2。"
                          "请用副本恢复该文件或删除副本后再使用\n%3")
        .arg(file, copy, unfinishedSaveHoldings(found));
}

QString testSendFailureText(const TestSendFailure &failure, PortNaming naming)
{
    switch (failure.kind) {
    case TestSendFailure::Kind::ControllerPort:
        // The port is named from the start error's fields, although opening did not fail here.
        return portName(failure.start, naming)
            + QStringLiteral("是窗口连接控制器的串口：试发不把设备指令发给控制器，请选择直接连接设备的串口");
    case TestSendFailure::Kind::NotOpened:
        // Prefixes the full start failure text, with the port named the same way.
        return QStringLiteral("串口打不开：") + startFailureText(failure.start, naming);
    case TestSendFailure::Kind::NotSent:
        return QStringLiteral("未能完整发送：") + lineFaultText(failure.fault);
    case TestSendFailure::Kind::NothingToSend: return QStringLiteral("没有要发送的字节");
    }
    // Reached only for a kind outside the enumerators.
    return QStringLiteral("未能发送");
}

} // namespace velmora
