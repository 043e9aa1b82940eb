/*
 * Turns the failure values from below into the Chinese sentences both front ends show.
 * startFailureText puts the port name from portName in front of a reason chosen by kind.
 * fileErrorText adds the system's message only to the kinds where a system call failed. slotName
 * builds a slot's label from its GBK texts.
 */
#include "protocol/failure_texts.h"

#include "model/gbk_text.h"

namespace velmora {

namespace {

// The port as the user named it: "端口 3（/dev/ttyUSB0）", "端口 3" when the
// number named no device, or the device alone.
QString portName(const StartError &error, PortNaming naming)
{
    // Naming by device ignores the port number entirely, so the sentence names the device alone.
    if (naming == PortNaming::ByDevice)
        return QStringLiteral("设备 %1 ").arg(error.device);
    if (error.device.isEmpty())
        return QStringLiteral("端口 %1 ").arg(error.portNumber);
    // For example, port 3 on /dev/ttyUSB0 gives "端口 3（/dev/ttyUSB0）" as the prefix for the reason.
    return QStringLiteral("端口 %1（%2）").arg(error.portNumber).arg(error.device);
}

} // namespace

QString startFailureText(const StartError &error, PortNaming naming)
{
    const QString port = portName(error, naming);
    switch (error.kind) {
    case StartError::Kind::NoSuchPort: return port + QStringLiteral("不存在");
    case StartError::Kind::PortBusy:
        // The holding process is named only when its id is positive; otherwise the sentence just
        // says the port is held.
        if (error.holderPid > 0)
            return port + QStringLiteral("被其他程序占用（进程 %1）").arg(error.holderPid);
        return port + QStringLiteral("被其他程序占用");
    case StartError::Kind::AccessDenied: return port + QStringLiteral("无权打开：%1").arg(error.systemText);
    case StartError::Kind::RateRefused: return port + QStringLiteral("不支持波特率 %1").arg(error.baudRate);
    case StartError::Kind::OpenFailed: return port + QStringLiteral("无法打开：%1").arg(error.systemText);
    }
    // This line is reached only for a kind outside the listed enumerators.
    return port + QStringLiteral("无法打开");
}

QString lineFaultText(LineFault fault)
{
    switch (fault) {
    case LineFault::NotOpen: return QStringLiteral("串口未打开");
    case LineFault::WriteError: return QStringLiteral("串口写入出错");
    case LineFault::HungUp: return QStringLiteral("串口连接已中断");
    case LineFault::TimedOut: return QStringLiteral("串口发送超时（线路停滞或对方不接收）");
    }
    return QStringLiteral("串口出错");
}

QString fileErrorText(const FileError &error)
{
    // system is left empty when the error carries no system cause; withSystem then returns its
    // text unchanged.
    const QString system = error.system ? QString::fromLocal8Bit(error.system.message()) : QString();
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
    }
    return withSystem(QStringLiteral("文件出错"));
}

QString slotName(const CommandSlot &slot)
{
    const QString group = fromGbk(groupName(slot.group));
    const QString label = fromGbk(slot.label) + fromGbk(slot.subLabel);
    // The group is added only when the joined label does not already start with it. For example,
    // group "时序器" with label "通道1" and sub-label "开" gives "时序器 通道1开".
    return label.startsWith(group) ? label : group + QLatin1Char(' ') + label;
}

} // namespace velmora
