/*
 * Phrases notation faults, checksum kinds, byte counts, command-text warnings and slot names as
 * the Chinese messages the window and command line show. describeNotationError chooses its wording
 * by problem. Length and range faults take their numbers from the CommandBuild. Any other fault is
 * located with characterNumber, quoted through faultFragment and explained by notationProblemText.
 * Slot and group names are GBK bytes decoded through fromGbk.
 */
#include "model/command_notation_text.h"

#include "model/gbk_text.h"
#include "model/slot_table.h"

namespace velmora {

namespace {

// A fault's text as it can be read in a message: control characters by
// name, and a long stretch cut short.
QString faultFragment(const QString &input, const NotationError &error)
{
    // Past 12 UTF-16 units the fragment is cut and an ellipsis is added after its shown form.
    constexpr qsizetype kLongest = 12;
    // mid stops at the input's end, so a fault that runs past it quotes only what exists.
    QString fragment = input.mid(qsizetype(error.position), qsizetype(error.length));
    const bool cut = fragment.size() > kLongest;
    if (cut)
        fragment.truncate(kLongest);
    QString shown;
    for (QChar c : fragment) {
        // Only ASCII units are looked up; an empty name leaves the character as typed, and any
        // other name is shown in angle brackets.
        const std::string_view name = c.unicode() < 0x80 ? controlName(std::uint8_t(c.unicode())) : "";
        shown += name.empty() ? QString(c) : QLatin1Char('<') + fromAscii(name) + QLatin1Char('>');
    }
    return cut ? shown + QStringLiteral("…") : shown;
}

} // namespace

std::u16string_view utf16View(const QString &text)
{
    // The buffer is read in place, and the size counts UTF-16 units, not characters.
    return { reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()) };
}

QString fromAscii(std::string_view ascii)
{
    return QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
}

QString notationProblemText(NotationProblem problem)
{
    switch (problem) {
    case NotationProblem::NotAscii:
        return QStringLiteral("不是 ASCII 字符，其他字节请写成 \\xHH（如 \\xA9）");
    case NotationProblem::ControlCharacter:
        return QStringLiteral("控制字符不能直接输入，请写成 \\r、\\n、\\t、\\xHH 或 <CR> 这样的名称");
    case NotationProblem::LoneBackslash:
        return QStringLiteral("末尾的 \\ 后面缺少内容，反斜杠本身请写成 \\\\");
    case NotationProblem::UnknownEscape: return QStringLiteral("不认识的转义，可用 \\r \\n \\t \\\\ \\xHH");
    case NotationProblem::ShortHexEscape: return QStringLiteral("\\x 后面要有两位十六进制数字（如 \\x0D）");
    case NotationProblem::UnknownControlName:
        return QStringLiteral(
            "不认识的控制字符名称（可用 <CR> <LF> <STX> <ETX> <ESC> 等；“<”本身写成 \\x3C）");
    case NotationProblem::NotHexDigit: return QStringLiteral("不是十六进制数字（0-9、A-F）");
    case NotationProblem::OddDigitCount:
        return QStringLiteral("十六进制数字的个数是奇数，这一位缺少另一半（命令框会补 0 发送）");
    case NotationProblem::TooLong: return QStringLiteral("超过 %1 字节的上限").arg(kMaxCommandBytes);
    case NotationProblem::ChecksumRange: return QStringLiteral("校验范围超出了已有的字节");
    }
    return {};
}

qsizetype characterNumber(const QString &input, std::size_t position)
{
    // Counts each unit before position except a low surrogate right after a high one, then adds 1.
    // For "a😀b" (units a, D83D, DE00, b) at position 3, the three units count as 2, so b is
    // character 3.
    const QStringView before = QStringView(input).left(qsizetype(position));
    qsizetype count = 0;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (!before[i].isLowSurrogate() || i == 0 || !before[i - 1].isHighSurrogate())
            ++count;
    }
    return count + 1;
}

QString describeNotationError(const NotationError &error, const QString &input, const CommandBuild &build)
{
    switch (error.problem) {
    case NotationProblem::TooLong: {
        const QString count
            = QStringLiteral("共 %1 字节，超过 %2 字节的上限").arg(build.bytes.size()).arg(kMaxCommandBytes);
        // A zero length marks an overflow tied to no input character, with checksum bytes in the
        // count; otherwise the message opens with the character at the fault's position.
        if (error.length == 0)
            return count + QStringLiteral("（含校验字节）");
        return QStringLiteral("从第 %1 个字符起：").arg(characterNumber(input, error.position)) + count;
    }
    case NotationProblem::ChecksumRange:
        // checksumAt serves as the count of bytes the range may cover; with 0 there is nothing to
        // compare against.
        if (build.checksumAt == 0)
            return QStringLiteral("没有可以计算校验的字节");
        return QStringLiteral("校验范围第 %1 到第 %2 字节不在已有的第 1 到第 %3 字节之内")
            .arg(build.checksumFirst)
            .arg(build.checksumLast)
            .arg(build.checksumAt);
    default: {
        // A fault of several characters names its run: 第 1–2 个字符.
        const qsizetype first = characterNumber(input, error.position);
        // The end position's number minus one is the last character. A fault at 0 of length 2 in
        // "开机" gives 1 and 3 − 1 = 2, shown as 1–2. A zero length gives a single number.
        const qsizetype last = characterNumber(input, error.position + error.length) - 1;
        const QString where
            = last > first ? QStringLiteral("%1–%2").arg(first).arg(last) : QString::number(first);
        return QStringLiteral("第 %1 个字符“%2”：").arg(where, faultFragment(input, error))
            + notationProblemText(error.problem);
    }
    }
}

QString checksumTitle(ChecksumKind kind)
{
    const QString name = fromAscii(checksumName(kind));
    switch (kind) {
    case ChecksumKind::Sum8: return name + QStringLiteral("（累加和的低字节）");
    case ChecksumKind::Neg8: return name + QStringLiteral("（累加和的补码）");
    case ChecksumKind::Xor8: return name + QStringLiteral("（异或）");
    case ChecksumKind::Or8: return name + QStringLiteral("（按位或）");
    case ChecksumKind::Crc16Modbus: return name + QStringLiteral("（低字节在前）");
    }
    return name;
}

QString byteCountText(std::size_t count)
{
    return QStringLiteral("%1 / %2 字节").arg(count).arg(kMaxCommandBytes);
}

QString commandTextWarning(const CommandTextInspection &inspection, bool checkedByWrite)
{
    // Illegal and TooLong return at once, with their second half chosen by checkedByWrite. Only a
    // Legal text reaches the odd-digit check, and an empty result means no warning.
    switch (inspection.verdict) {
    case CommandTextVerdict::Illegal:
        return QStringLiteral("非法：含有不是十六进制数字（0-9、大写 A-F）的字符")
            + (checkedByWrite ? QStringLiteral("，写入数据时会被拒绝")
                              : QStringLiteral("；写入数据时不检查这一框，这些字符按 0 发送"));
    case CommandTextVerdict::TooLong:
        return QStringLiteral("数据超长：超过 %1 字节").arg(kMaxCommandBytes)
            + (checkedByWrite ? QStringLiteral("，写入数据时会被拒绝")
                              : QStringLiteral("；写入数据时不检查这一框，全部照发"));
    case CommandTextVerdict::Legal: break;
    }
    if (!inspection.oddDigits())
        return {};
    // The padded byte is the last of inspection.bytes, so only that one is formatted for the
    // message.
    return QStringLiteral("十六进制数字有 %1 个（奇数）：最后一位会补 0，作为 %2 发送")
        .arg(inspection.digits)
        .arg(fromAscii(formatHexText(std::span(inspection.bytes).last(1))));
}

QString slotLabel(const CommandSlot &slot)
{
    return fromGbk(slot.label) + fromGbk(slot.subLabel);
}

QString groupCaption(DeviceGroup group)
{
    return fromGbk(groupName(group));
}

QString slotCaption(const CommandSlot &slot)
{
    const QString group = fromGbk(slot.section());
    const QString label = slotLabel(slot);
    return label.startsWith(group) ? label : group + QLatin1Char(' ') + label;
}

} // namespace velmora
