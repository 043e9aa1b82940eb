/*
 * Turns the device library's result values (load errors, import steps, merge conflicts, save
 * failures, trust, line settings) into the Chinese sentences the front ends show. Unnamed helpers
 * build the pieces: kindWord and syntaxWord name a JSON type or parse fault, placeText and
 * reasonText split a LibraryError into where and why, and changeLine and fieldLine render one
 * difference as an indented line. libraryErrorText joins place and reason and is reused by
 * librarySaveErrorText; file and system faults go through fileErrorText and systemErrorText. Most
 * switches end in an empty string for a value none of their cases name.
 */
#include "texts/library_texts.h"

#include "config/file_locations.h"
#include "library/model_names.h"
#include "model/command_notation_text.h"
#include "model/command_text.h"
#include "model/gbk_text.h"
#include "texts/failure_texts.h"

#include <array>
#include <utility>

namespace velmora {

namespace {

QString kindWord(JsonKind kind)
{
    switch (kind) {
    case JsonKind::Object: return QStringLiteral("对象 {…}");
    case JsonKind::Array: return QStringLiteral("数组 […]");
    case JsonKind::String: return QStringLiteral("文本");
    case JsonKind::Integer: return QStringLiteral("整数");
    case JsonKind::Number: return QStringLiteral("数字");
    }
    return {};
}

// NoError and any code without a case fall to the general wording after the switch, so a caller
// always gets some text.
QString syntaxWord(QJsonParseError::ParseError error)
{
    switch (error) {
    case QJsonParseError::UnterminatedObject: return QStringLiteral("对象没有结束（缺少 }）");
    case QJsonParseError::MissingNameSeparator: return QStringLiteral("键的后面缺少冒号");
    case QJsonParseError::UnterminatedArray: return QStringLiteral("数组没有结束（缺少 ]）");
    case QJsonParseError::MissingValueSeparator: return QStringLiteral("缺少逗号");
    case QJsonParseError::IllegalValue: return QStringLiteral("不是合法的值");
    case QJsonParseError::TerminationByNumber: return QStringLiteral("数字之后文件就结束了");
    case QJsonParseError::IllegalNumber: return QStringLiteral("数字写法不对");
    case QJsonParseError::IllegalEscapeSequence: return QStringLiteral("不认识的转义");
    case QJsonParseError::IllegalUTF8String: return QStringLiteral("文本不是 UTF-8");
    case QJsonParseError::UnterminatedString: return QStringLiteral("文本没有结束（缺少 \"）");
    case QJsonParseError::MissingObject: return QStringLiteral("应当是一个对象");
    case QJsonParseError::DeepNesting: return QStringLiteral("嵌套太深");
    case QJsonParseError::DocumentTooLarge: return QStringLiteral("文件太大");
    case QJsonParseError::GarbageAtEnd: return QStringLiteral("结尾多出了内容");
    case QJsonParseError::NoError: break;
    }
    return QStringLiteral("JSON 格式错误");
}

// Builds the prefix that says where the fault is; an entryIndex below zero means no entry is
// known. Index 2 with no id and path commands.电源开.hex gives "第 3 个条目 的 commands.电源开.hex："; with
// neither entry nor path the result is empty and the reason stands alone.
QString placeText(const LibraryError &error)
{
    QString place;
    if (error.entryIndex >= 0) {
        place = error.entryId.isEmpty() ? QStringLiteral("第 %1 个条目").arg(error.entryIndex + 1)
                                        : QStringLiteral("条目 %1").arg(error.entryId);
        if (!error.path.isEmpty())
            place += QStringLiteral(" 的 ");
    }
    place += error.path;
    return place.isEmpty() ? QString() : place + QStringLiteral("：");
}

// The sentence that follows the place; each kind reads only the fields its own case uses (line and
// column, number, value, expected, firstFile) and ignores the rest.
QString reasonText(const LibraryError &error)
{
    using Kind = LibraryError::Kind;
    switch (error.kind) {
    case Kind::Unreadable: return fileErrorText(error.file);
    case Kind::TooLarge:
        return QStringLiteral("文件有 %1 字节，超过设备库文件 %2 MB 的上限")
            .arg(error.number)
            .arg(kMaxLibraryFileBytes / (1024LL * 1024));
    case Kind::NotUtf8:
        return QStringLiteral("第 %1 行第 %2 列：不是 UTF-8 文本").arg(error.line).arg(error.column);
    case Kind::BrokenJson:
        return QStringLiteral("第 %1 行第 %2 列：").arg(error.line).arg(error.column)
            + syntaxWord(error.parseError);
    case Kind::NotALibrary:
        return QStringLiteral("不是设备库文件（开头没有 \"format\": \"%1\"）")
            .arg(QLatin1String(kLibraryFormatName));
    case Kind::NewerVersion:
        return QStringLiteral("格式版本 %1 不是本程序认识的版本 %2")
            .arg(error.number)
            .arg(kLibraryFormatVersion);
    case Kind::WrongType: return QStringLiteral("应当是%1").arg(kindWord(error.expected));
    case Kind::Missing: return QStringLiteral("缺少这一项");
    case Kind::BadValue: return QStringLiteral("“%1”不是允许的值").arg(error.value);
    case Kind::UnknownGroup:
        return QStringLiteral("“%1”不是设备组（可用 时序器、投影机、播放器、功放、扩展）").arg(error.value);
    case Kind::UnknownSlot: return QStringLiteral("“%1”不是这个设备组的按键").arg(error.value);
    case Kind::NotHex:
        return QStringLiteral("“%1”含有不是十六进制数字（0-9、大写 A-F）和空格的字符").arg(error.value);
    case Kind::HexTooLong:
        // The limit is halved because two hex digits make one byte.
        return QStringLiteral("共 %1 字节，超过 %2 字节的上限").arg(error.number).arg(kMaxCommandDigits / 2);
    case Kind::EmptyHex: return QStringLiteral("指令没有字节");
    case Kind::DuplicateId: {
        // A set firstFile means the id was already taken in another file of the library folder,
        // which is named; otherwise the repeat is inside one file, and the entry's start is given
        // only when a line is known (line above zero).
        if (!error.firstFile.empty())
            return QStringLiteral("编号“%1”已在 %2 中").arg(error.value, displayPath(error.firstFile));
        const QString text = QStringLiteral("编号“%1”在文件中出现了不止一次").arg(error.value);
        return error.line > 0
            ? QStringLiteral("第 %1 行第 %2 列开始的条目：").arg(error.line).arg(error.column) + text
            : text;
    }
    case Kind::DuplicateKey:
        return QStringLiteral("第 %1 行第 %2 列：键“%3”在同一处出现了不止一次（只能保留一个）")
            .arg(error.line)
            .arg(error.column)
            .arg(error.value);
    case Kind::ControlCharacter:
        return QStringLiteral("第 %1 行第 %2 列：文本中有控制字符 U+%3（应写作转义，如 \\n、\\t）")
            .arg(error.line)
            .arg(error.column)
            .arg(error.number, 4, 16, QLatin1Char('0'));
    }
    return {};
}

// Expects change.slot to be set. Added shows the new hex, Removed the old one, and an empty hex
// reads （空） through commandHexText.
QString changeLine(const CommandChange &change)
{
    const QString key = slotKey(*change.slot);
    switch (change.kind) {
    case CommandChange::Kind::Added:
        return QStringLiteral("  + %1：%2").arg(key, commandHexText(change.after.hex));
    case CommandChange::Kind::Removed:
        return QStringLiteral("  - %1：%2").arg(key, commandHexText(change.before.hex));
    case CommandChange::Kind::Changed: {
        // Spaces are stripped before comparing, so "01 02" against "0102" counts as the same bytes
        // and the line says only the description, source or notes changed.
        if (stripSpaces(change.before.hex.toStdString()) == stripSpaces(change.after.hex.toStdString()))
            return QStringLiteral("  * %1：%2（字节相同，说明、来源或备注有变化）")
                .arg(key, change.after.hex);
        return QStringLiteral("  * %1：%2 → %3").arg(key, change.before.hex, change.after.hex);
    }
    }
    return {};
}

// A member of an entry as the window names it; a key this program does
// not know keeps its own name.
QString fieldName(const QString &key)
{
    static const std::array<std::pair<const char *, const char *>, 10> names { {
        { "revision", "修订" },
        { "date", "日期" },
        { "author", "作者" },
        { "group", "分组" },
        { "maker", "厂商" },
        { "models", "型号" },
        { "protocol", "协议" },
        { "line", "串口参数" },
        { "sources", "来源" },
        { "notes", "说明" },
    } };
    // Exact, case-sensitive match over the ten pairs: "line" becomes 串口参数, while an unknown key
    // such as "colour" is returned as it is.
    for (const auto &[file, shown] : names) {
        if (key == QLatin1String(file))
            return QString::fromUtf8(shown);
    }
    return key;
}

QString fieldLine(const FieldChange &change)
{
    // Empty before or after values read （空）, so a field filled from nothing or cleared still shows
    // both sides.
    const auto shown = [](const QString &text) { return text.isEmpty() ? QStringLiteral("（空）") : text; };
    return QStringLiteral("  * %1：%2 → %3")
        .arg(fieldName(change.field), shown(change.before), shown(change.after));
}

} // namespace

QString commandHexText(const QString &hex)
{
    return hex.isEmpty() ? QStringLiteral("（空）") : hex;
}

QString lineWarningText(LineWarning warning, const LineSettings &line)
{
    switch (warning) {
    case LineWarning::Parity:
        return QStringLiteral(
            "设备要求%1校验，控制器的设备端口不能设置校验位（只用无校验）：设备可能收不到指令")
            .arg(line.parity == Parity::Even      ? QStringLiteral("偶")
                    : line.parity == Parity::Odd  ? QStringLiteral("奇")
                    : line.parity == Parity::Mark ? QStringLiteral("标记")
                                                  : QStringLiteral("空格"));
    case LineWarning::DataBits:
        return QStringLiteral("设备要求 %1 个数据位，控制器的设备端口只用 8 个数据位").arg(line.dataBits);
    case LineWarning::StopBits:
        return QStringLiteral("设备要求 %1 个停止位，控制器的设备端口只用 1 个停止位")
            .arg(line.stopBitHalves == 3 ? QStringLiteral("1.5") : QString::number(line.stopBitHalves / 2));
    case LineWarning::Baud:
        return QStringLiteral("设备要求波特率 %1，控制器的设备端口只能设为 9600、19200、38400 或 115200")
            .arg(line.baud);
    }
    return {};
}

QStringList modelFormWarnings(const DeviceEntry &entry)
{
    using Fault = ModelForm::Fault;
    QStringList warnings;
    for (const QString &model : entry.models) {
        const ModelForm form = modelForm(model);
        // Only models whose form is a broken range produce a line; plain models and sound ranges
        // are skipped.
        if (form.kind != ModelForm::Kind::BadRange)
            continue;
        QString why;
        switch (form.fault) {
        // None shares MissingEnd's wording, so every broken range carries a reason.
        case Fault::None:
        case Fault::MissingEnd: why = QStringLiteral("“…”两边各要有一个型号"); break;
        case Fault::NoNumber: why = QStringLiteral("两端的型号都要带数字"); break;
        case Fault::DifferentLetters: why = QStringLiteral("两端的型号除数字外应当相同"); break;
        case Fault::Reversed: why = QStringLiteral("前一个数字大于后一个"); break;
        case Fault::TooManyDigits: why = QStringLiteral("数字超过 12 位"); break;
        }
        warnings << QStringLiteral("型号“%1”不是有效的范围（%2），按原文查找").arg(model, why);
    }
    return warnings;
}

QString entrySummary(const DeviceEntry &entry)
{
    QStringList parts { entry.id, groupCaption(entry.group), entry.maker,
        entry.models.join(QStringLiteral(", ")), entry.protocol };
    // removeAll with a null string also drops empty strings, since QString compares them equal; an
    // entry with no models or no maker loses those parts instead of leaving double gaps.
    parts.removeAll(QString());
    return parts.join(QStringLiteral("  "));
}

QStringList importStepLines(const ImportStep &step)
{
    QStringList lines;
    const QString id = step.incoming.id;
    // Only a positive count adds the trailing clause, e.g. newMarks 2 gives "，验证记录新增 2 条"; only
    // New and Differs use it.
    const QString marks
        = step.newMarks > 0 ? QStringLiteral("，验证记录新增 %1 条").arg(step.newMarks) : QString();
    switch (step.kind) {
    case ImportStep::Kind::New:
        lines << QStringLiteral("新条目 %1：%2 条指令%3")
                     .arg(entrySummary(step.incoming))
                     .arg(step.incoming.commands.size())
                     .arg(marks);
        // New and Identical end here with no change lines under them; the other kinds break out so
        // the command and field changes are listed after the first line.
        return lines;
    case ImportStep::Kind::Identical: lines << QStringLiteral("相同 %1：没有变化").arg(id); return lines;
    case ImportStep::Kind::Differs:
        lines << QStringLiteral("有变化 %1（修订 %2 → %3）：确认后替换%4")
                     .arg(id)
                     .arg(step.present.revision)
                     .arg(step.incoming.revision)
                     .arg(marks);
        break;
    case ImportStep::Kind::Conflict:
        lines << QStringLiteral(
            "冲突 %1（文件中的修订 %2 基于修订 %3，库中已是修订 %4）：双方各自改动，不替换库中的条目")
                     .arg(id)
                     .arg(step.incoming.revision)
                     .arg(step.incoming.basedOn())
                     .arg(step.present.revision);
        break;
    case ImportStep::Kind::Older:
        lines << QStringLiteral("修订较低 %1（文件中为 %2，库中为 %3）：不替换库中的条目")
                     .arg(id)
                     .arg(step.incoming.revision)
                     .arg(step.present.revision);
        break;
    }
    for (const CommandChange &change : step.commands)
        lines << changeLine(change);
    for (const FieldChange &change : step.fields)
        lines << fieldLine(change);
    return lines;
}

QString librarySaveErrorText(const LibrarySaveError &error)
{
    switch (error.kind) {
    case LibrarySaveError::Kind::Locked: {
        const LibrarySaveError::Holder &holder = error.holder;
        QString who;
        // Builds the holder's name from what is known: pid 0 names no process, a host alone gives
        // "计算机 pc2 上的程序", and pid 4321 with program velmora-cli on host pc2 gives "计算机 pc2
        // 上的velmora-cli，进程 4321".
        if (holder.pid > 0)
            who = holder.program.isEmpty()
                ? QStringLiteral("进程 %1").arg(holder.pid)
                : QStringLiteral("%1，进程 %2").arg(holder.program).arg(holder.pid);
        if (!holder.host.isEmpty())
            who = QStringLiteral("计算机 %1 上的").arg(holder.host)
                + (who.isEmpty() ? QStringLiteral("程序") : who);
        // With nothing known about the holder, the sentence leaves out the parenthesis.
        return who.isEmpty() ? QStringLiteral("设备库正被另一个程序保存，请稍后再试")
                             : QStringLiteral("设备库正被另一个程序（%1）保存，请稍后再试").arg(who);
    }
    case LibrarySaveError::Kind::LockFailed: {
        const QString folder = displayPath(error.path.parent_path());
        // A cleared error_code converts to false, so the sentence then carries no system reason.
        if (!error.file.system)
            return QStringLiteral("无法在 %1 建立设备库的锁文件，没有保存").arg(folder);
        return QStringLiteral("无法在 %1 建立设备库的锁文件（%2），没有保存")
            .arg(folder, systemErrorText(error.file.system));
    }
    case LibrarySaveError::Kind::Unreadable:
        return QStringLiteral("现有的设备库文件无法读取，没有改动它：") + libraryErrorText(error.library);
    case LibrarySaveError::Kind::Refused:
        return error.entryId.isEmpty() ? QStringLiteral("设备库中没有这个条目")
                                       : QStringLiteral("设备库中没有编号为“%1”的条目").arg(error.entryId);
    case LibrarySaveError::Kind::IdTaken:
        return QStringLiteral("设备库中已有编号为“%1”的条目，没有保存；请换一个编号").arg(error.entryId);
    case LibrarySaveError::Kind::Changed:
        // Revision 0 is read as the entry being gone from the library rather than changed.
        if (error.revision == 0)
            return QStringLiteral("条目 %1 在保存期间已从设备库中移走，没有保存").arg(error.entryId);
        return QStringLiteral("条目 %1 在保存期间已被另一个程序改动，设备库中现为第 %2 版，没有保存；"
                              "可用 velmora-cli library show %1 查看")
            .arg(error.entryId)
            .arg(error.revision);
    case LibrarySaveError::Kind::WriteFailed:
        // %2 appears twice and both take the library path; keptCopyPathFor gives the path of the
        // copy left beside it.
        if (error.file.kind == FileError::Kind::CopyLeftBehind)
            return QStringLiteral("上次保存设备库时未完成，原内容的副本 %1 仍在；设备库 %2 可能新旧内容混杂。"
                                  "在窗口的设备库中选择恢复或删除该副本，或自行比较两者：%2 完好则删除副本，"
                                  "否则用副本替换它")
                .arg(displayPath(keptCopyPathFor(error.path)), displayPath(error.path));
        return QStringLiteral("保存失败，原文件保持不变：") + fileErrorText(error.file);
    }
    return {};
}

QStringList conflictLines(const EntryConflict &conflict)
{
    // A side without the command reads （空）, the same as a command whose hex is empty.
    const auto hex = [](const std::optional<EntryCommand> &command) {
        return command ? commandHexText(command->hex) : QStringLiteral("（空）");
    };
    QStringList lines;
    for (const CommandConflict &command : conflict.commands) {
        QString line = QStringLiteral("  %1：").arg(slotKey(*command.slot));
        // The base column appears only when the conflict has a common base.
        if (conflict.base)
            line += QStringLiteral("基础 %1 ｜ ").arg(hex(command.base));
        line += QStringLiteral("对方 %1 ｜ 你的 %2").arg(hex(command.theirs), hex(command.yours));
        // onlyChangedBy is set when just one side changed this command, and the line says that
        // side's value is taken.
        if (command.onlyChangedBy)
            line += command.onlyChangedBy == Pick::Theirs ? QStringLiteral("（只有对方改动，取对方的）")
                                                          : QStringLiteral("（只有你改动，取你的）");
        lines << line;
    }
    for (const FieldChange &change : conflict.fields) {
        // Revision and date are left out; in these field lines before holds theirs and after holds
        // yours.
        if (change.field == QLatin1String("revision") || change.field == QLatin1String("date"))
            continue;
        lines << QStringLiteral("  %1：对方 %2 ｜ 你的 %3")
                     .arg(fieldName(change.field),
                         change.before.isEmpty() ? QStringLiteral("（空）") : change.before,
                         change.after.isEmpty() ? QStringLiteral("（空）") : change.after);
    }
    return lines;
}

QString libraryErrorText(const LibraryError &error)
{
    const QString text = placeText(error) + reasonText(error);
    // When the fault lies in one file of a library folder, that file's display path and a colon go
    // first; otherwise the text names no file.
    return error.inFile.empty() ? text : displayPath(error.inFile) + QStringLiteral("：") + text;
}

QString trustText(const Trust &trust)
{
    switch (trust.level) {
    case Trust::Level::Reference: return QStringLiteral("参考");
    case Trust::Level::Verified:
        // left(10) keeps only the first ten characters, so a longer stamp is cut to its date, as
        // in 2026-12-13.
        return QStringLiteral("已验证 %1 次（最近 %2）").arg(trust.works).arg(trust.lastDate.left(10));
    case Trust::Level::Failed: return QStringLiteral("无效（%1）").arg(trust.lastDate.left(10));
    }
    return {};
}

QString markResultText(MarkResult result)
{
    // Any result other than Works reads 无效.
    return result == MarkResult::Works ? QStringLiteral("有效") : QStringLiteral("无效");
}

QString lineSettingsText(const LineSettings &line)
{
    const QString stop
        = line.stopBitHalves == 3 ? QStringLiteral("1.5") : QString::number(line.stopBitHalves / 2);
    // The parity letter is the first character of parityWord, upper-cased; stop bits follow the
    // same halves rule as the stop-bit warning.
    return QStringLiteral("%1 %2-%3-%4")
        .arg(line.baud)
        .arg(line.dataBits)
        .arg(parityWord(line.parity).left(1).toUpper())
        .arg(stop);
}

} // namespace velmora
