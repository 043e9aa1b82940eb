/*
 * Turns the controller engine's operation messages and panel reports into the Chinese words shown
 * to the user. A titled message uses its text as the box caption too, while an untitled one takes
 * the fixed information caption. A slot rejection builds its text from the verdict and from the
 * typed text decoded from GBK.
 */
#include "texts/controller_texts.h"

#include "model/gbk_text.h"

namespace velmora {

namespace {

// The title of a message that has none of its own.
QString informationCaption()
{
    return QStringLiteral("信息：");
}

MessageWords titled(const QString &text)
{
    // The text doubles as the caption.
    return { text, text };
}

MessageWords untitled(const QString &text)
{
    return { text, informationCaption() };
}

// The reason, then the text as typed.
QString rejectionText(const SlotRejection &rejection)
{
    // Only TooLong gets the length reason, and every other verdict gets the hexadecimal reason.
    const QString reason = rejection.verdict == CommandTextVerdict::TooLong
        ? QStringLiteral("请检查数据长度，不要超过20个字节\r\n")
        : QStringLiteral("请检查输入的数据是否为十六进制\r\n");
    // The typed text is held as GBK bytes and is decoded for display.
    return reason + fromGbk(rejection.text);
}

QString keyModeText(PanelKeyMode mode)
{
    switch (mode) {
    case PanelKeyMode::CustomA: return QStringLiteral("自定义A码");
    case PanelKeyMode::CustomAB: return QStringLiteral("自定义AB码");
    case PanelKeyMode::FixedA: return QStringLiteral("固定A码");
    case PanelKeyMode::FixedAB: return QStringLiteral("固定AB码");
    case PanelKeyMode::Modbus: return QStringLiteral("Modbus模式");
    case PanelKeyMode::SingleDouble: return QStringLiteral("单双击模式");
    }
    // A value outside the enumerators gives an empty string.
    return {};
}

} // namespace

MessageWords messageWords(const OperationMessage &message)
{
    using Kind = OperationMessage::Kind;
    switch (message.kind) {
    case Kind::SlotRejected:
        // Without a rejection the text is empty, but the information caption remains.
        return untitled(message.rejection ? rejectionText(*message.rejection) : QString());
    case Kind::ConfirmWrite: return untitled(QStringLiteral("确认写入"));
    case Kind::ConfirmErase: return titled(QStringLiteral("确认擦除"));
    case Kind::ConfirmInterval: return untitled(QStringLiteral("端口每条数据之间间隔时长修改；"));
    case Kind::ConfirmRates:
        return untitled(QStringLiteral("即将对总线上_所有_进入配置状态的面板进行波特率设置；"));
    case Kind::WriteDone: return untitled(QStringLiteral("写入完成"));
    case Kind::SettingDone: return titled(QStringLiteral("完成设置"));
    case Kind::EraseDone: return titled(QStringLiteral("完成擦除"));
    case Kind::LineFailed: return untitled(failureText());
    }
    // Reached only for a kind outside the enumerators.
    return {};
}

QString failureText()
{
    return QStringLiteral("数据未能送达控制器，操作没有完成。\r\n请检查串口连接后重试。");
}

QString panelReportText(const PanelReport &report)
{
    // Two upper-case hex digits, zero padded, so address 10 becomes 0A.
    const QString address = QStringLiteral("%1").arg(report.address, 2, 16, QLatin1Char('0')).toUpper();
    const QString mode
        = report.mode ? QStringLiteral("面板按键模式为：") + keyModeText(*report.mode) : QString();
    return QStringLiteral("面板地址为：") + address + QStringLiteral("\r\n") + mode + QStringLiteral("\r\n");
}

} // namespace velmora
