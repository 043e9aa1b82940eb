/*
 * Reads and writes the library's JSON format. parseLibrary checks size, UTF-8 and JSON syntax,
 * then makes a raw scan for duplicate keys and control characters that the JSON reader lets pass,
 * then checks the top's format and version, and hands each element of "entries" to an EntryReader.
 * The reader fills a DeviceEntry field by field, stops at the first fault, and records it in the
 * caller's LibraryError with a dotted path such as "commands.X.hex". At every level, keys the
 * reader does not know are kept in an `unknown` object, and writeLibrary writes them after the
 * known members, so they survive a round trip. writeLibrary puts each entry member on its own
 * line, and each command, source and log mark on a single line, in a fixed key order.
 */
#include "library/library_file.h"

#include "config/platform_file.h"
#include "model/command_notation_text.h"
#include "model/command_text.h"
#include "model/gbk_text.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velmora {

namespace {

// The order must follow the Parity enumerators: parityWord indexes by the enum's value, and
// readLine turns a found index back into a Parity.
constexpr std::array kParityWords { "none", "even", "odd", "mark", "space" };

// Sets only the kind; every other field keeps its default.
LibraryError errorOf(LibraryError::Kind kind)
{
    LibraryError error;
    error.kind = kind;
    return error;
}

// Line and column (characters, from 1) of a byte offset into UTF-8 text.
void placeOf(const QByteArray &bytes, qsizetype offset, LibraryError &error)
{
    int line = 1;
    int column = 1;
    // An offset past the end is clamped to the text's end.
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    error.line = line;
    error.column = column;
}

// The first byte that is no UTF-8, or -1: overlong forms, surrogates and
// code points past U+10FFFF included, which a decoder would replace
// silently.
qsizetype firstBadUtf8(const QByteArray &bytes)
{
    const auto at = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        // ASCII bytes stand alone.
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out because they only make overlong two-byte forms; a continuation
        // byte or F5–FF as a lead falls to the else and is reported.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // After E0 the second byte must be A0 or more (no overlong three-byte form); after ED
            // it must be 9F or less, which keeps out the surrogates D800–DFFF.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // After F0 the second byte must be 90 or more (no overlong four-byte form); after F4
            // it must be 8F or less, which caps code points at U+10FFFF.
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is reported at its lead byte.
        if (i + length > size)
            return i;
        if (at(i + 1) < low || at(i + 1) > high)
            return i;
        // The bytes after the second must each be of the form 10xxxxxx.
        for (int k = 2; k < length; ++k) {
            if ((at(i + k) & 0xC0) != 0x80)
                return i;
        }
        i += length;
    }
    return -1;
}

// Reads one entry, collecting its fault into `error`.
class EntryReader {
public:
    // `index` names the entry in a fault; `error` belongs to the caller and is written only when a
    // fault happens.
    EntryReader(int index, LibraryError &error)
        : m_index(index)
        , m_error(error)
    {
    }

    // Returns false at the first fault, with m_error filled; `entry` may then be partly filled.
    bool read(const QJsonObject &object, DeviceEntry &entry);

private:
    // Replaces the whole error and stamps it with the entry's index and id (the id is empty until
    // read has it). It always returns false so that callers can write `return fail(...)`.
    bool fail(LibraryError::Kind kind, const QString &path, const QString &value = {}, qint64 number = 0)
    {
        m_error = errorOf(kind);
        m_error.entryIndex = m_index;
        m_error.entryId = m_id;
        m_error.path = path;
        m_error.value = value;
        m_error.number = number;
        return false;
    }
    bool wrongType(const QString &path, JsonKind expected)
    {
        fail(LibraryError::Kind::WrongType, path);
        m_error.expected = expected;
        return false;
    }

    // A missing key leaves `out` as it was, so the caller's default stays; a null or a number is
    // WrongType, not Missing.
    bool text(const QJsonObject &object, const QString &prefix, const char *key, QString &out,
        bool required = false)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        // The path is made only for a fault: most values have none.
        if (value.isUndefined())
            return required ? fail(LibraryError::Kind::Missing, prefix + QLatin1String(key)) : true;
        if (!value.isString())
            return wrongType(prefix + QLatin1String(key), JsonKind::String);
        out = value.toString();
        return true;
    }
    // A missing key leaves `out` unchanged. 9600 passes; 9600.5 is WrongType (Integer); a whole
    // number outside low..high is BadValue, written with 17 significant digits.
    bool integer(
        const QJsonObject &object, const QString &prefix, const char *key, int &out, int low, int high)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::floor(number))
            return wrongType(prefix + QLatin1String(key), JsonKind::Integer);
        if (number < low || number > high)
            return fail(
                LibraryError::Kind::BadValue, prefix + QLatin1String(key), QString::number(number, 'g', 17));
        out = static_cast<int>(number);
        return true;
    }
    // `out` stays empty when the key is missing.
    bool optionalInteger(
        const QJsonObject &object, const char *key, std::optional<int> &out, int low, int high)
    {
        if (object.value(QLatin1String(key)).isUndefined())
            return true;
        int number = 0;
        if (!integer(object, {}, key, number, low, high))
            return false;
        out = number;
        return true;
    }
    // A date alone or a date with a time in ISO form both pass; empty text passes only when the
    // value is not required.
    bool date(const QString &path, const QString &text, bool required)
    {
        if (text.isEmpty() && !required)
            return true;
        if (QDate::fromString(text, Qt::ISODate).isValid()
            || QDateTime::fromString(text, Qt::ISODate).isValid())
            return true;
        return fail(LibraryError::Kind::BadValue, path, text);
    }
    // `limited` is for a command's hex: it must not be empty and must pass checkCommandText,
    // length included. Without it (a log's hex or reply) the text may be empty and needs only hex
    // digits once the spaces are gone.
    bool hexText(const QString &prefix, const char *key, const QString &hex, bool limited)
    {
        const auto path = [&] { return prefix + QLatin1String(key); };
        // Hex texts are ASCII but for the full-width space a box also takes:
        // only others go through the GBK conversion.
        const bool ascii = std::all_of(hex.begin(), hex.end(), [](QChar c) { return c.unicode() < 0x80; });
        std::string stripped;
        if (ascii) {
            // As stripSpaces does it, without a copy of the text first.
            stripped.reserve(std::size_t(hex.size()));
            for (const QChar c : hex) {
                if (c != QLatin1Char(' '))
                    stripped += char(c.unicode());
            }
        } else {
            stripped = stripSpaces(toGbkString(hex));
        }
        if (limited && stripped.empty())
            return fail(LibraryError::Kind::EmptyHex, path());
        if (!limited) {
            for (char c : stripped) {
                if (!isHexDigit(c))
                    return fail(LibraryError::Kind::NotHex, path(), hex);
            }
            return true;
        }
        switch (checkCommandText(stripped)) {
        case CommandTextVerdict::Legal: return true;
        case CommandTextVerdict::Illegal: return fail(LibraryError::Kind::NotHex, path(), hex);
        case CommandTextVerdict::TooLong:
            // The number is the byte count, rounded up: 41 digits give (41 + 1) / 2 = 21.
            return fail(LibraryError::Kind::HexTooLong, path(), hex, qint64(stripped.size() + 1) / 2);
        }
        return true;
    }
    // The keys of `object` that are not in `known`.
    static QJsonObject unknownOf(const QJsonObject &object, std::initializer_list<const char *> known)
    {
        // Counts how many known keys are present; when that equals the object's size, there is no
        // unknown key.
        qsizetype present = 0;
        for (const char *key : known)
            present += object.contains(QLatin1String(key)) ? 1 : 0;
        // Most objects hold known keys only: no copy of them is made.
        if (present == object.size())
            return {};
        QJsonObject unknown = object;
        for (const char *key : known)
            unknown.remove(QLatin1String(key));
        return unknown;
    }

    bool readLine(const QJsonValue &value, LineSettings &line);
    bool readCommands(const QJsonValue &value, DeviceEntry &entry);
    bool readSources(const QJsonValue &value, std::vector<EntrySource> &sources);
    bool readTexts(const QJsonValue &value, const QString &path, QStringList &texts);
    bool readLog(const QJsonValue &value, std::vector<VerificationMark> &log);

    // The entry's place in "entries", for faults.
    int m_index;
    // Copied from the entry once read has it, so that later faults carry the id.
    QString m_id;
    // Set by read before the commands and the log are read, since their labels are looked up in
    // this group; the default only holds until then.
    DeviceGroup m_group = DeviceGroup::Projector;
    LibraryError &m_error;
};

// The order matters: group comes before commands and log, which need it for their labels, and
// revision comes before base, whose upper bound is revision − 1.
bool EntryReader::read(const QJsonObject &object, DeviceEntry &entry)
{
    // The id first, so that every later fault names its entry.
    if (!text(object, {}, "id", entry.id, true))
        return false;
    m_id = entry.id;
    // An id that is blank or has whitespace at either end, such as " abc", is refused.
    if (entry.id.trimmed().isEmpty() || entry.id.trimmed() != entry.id)
        return fail(LibraryError::Kind::BadValue, QStringLiteral("id"), entry.id);
    QString group;
    if (!text(object, {}, "group", group, true))
        return false;
    const auto known = groupByName(group);
    if (!known)
        return fail(LibraryError::Kind::UnknownGroup, QStringLiteral("group"), group);
    m_group = entry.group = *known;
    // With revision 1, base can only be 0; with revision 5 it can be 0 to 4.
    if (!integer(object, {}, "revision", entry.revision, 1, 1'000'000'000)
        || !optionalInteger(object, "base", entry.base, 0, entry.revision - 1)
        || !text(object, {}, "date", entry.date) || !date(QStringLiteral("date"), entry.date, false)
        || !text(object, {}, "author", entry.author) || !text(object, {}, "maker", entry.maker)
        || !text(object, {}, "protocol", entry.protocol)
        || !readTexts(object.value(QLatin1String("models")), QStringLiteral("models"), entry.models)
        || !readLine(object.value(QLatin1String("line")), entry.line)
        || !readCommands(object.value(QLatin1String("commands")), entry)
        || !readSources(object.value(QLatin1String("sources")), entry.sources)
        || !readTexts(object.value(QLatin1String("notes")), QStringLiteral("notes"), entry.notes)
        || !readLog(object.value(QLatin1String("log")), entry.log))
        return false;
    // Whatever keys the entry has beyond these are kept for writing back.
    entry.unknown = unknownOf(object,
        { "id", "group", "revision", "base", "date", "author", "maker", "models", "protocol", "line",
            "commands", "sources", "notes", "log" });
    return true;
}

bool EntryReader::readLine(const QJsonValue &value, LineSettings &line)
{
    // A missing "line" keeps the LineSettings defaults.
    if (value.isUndefined())
        return true;
    if (!value.isObject())
        return wrongType(QStringLiteral("line"), JsonKind::Object);
    const QJsonObject object = value.toObject();
    const QString prefix = QStringLiteral("line.");
    if (!integer(object, prefix, "baud", line.baud, 1, 100'000'000)
        || !integer(object, prefix, "dataBits", line.dataBits, 5, 8))
        return false;
    // Starts from the current parity's word, so a missing "parity" key keeps the default.
    QString parity = parityWord(line.parity);
    if (!text(object, prefix, "parity", parity))
        return false;
    // The matching index is the Parity value, by the order of kParityWords.
    const auto word = std::find(kParityWords.begin(), kParityWords.end(), parity.toStdString());
    if (word == kParityWords.end())
        return fail(LibraryError::Kind::BadValue, prefix + QStringLiteral("parity"), parity);
    line.parity = static_cast<Parity>(word - kParityWords.begin());
    const QJsonValue stop = object.value(QLatin1String("stopBits"));
    if (!stop.isUndefined()) {
        if (!stop.isDouble())
            return wrongType(prefix + QStringLiteral("stopBits"), JsonKind::Number);
        // Stop bits are held doubled: 1 gives 2, 1.5 gives 3, 2 gives 4; 2.5 gives 5 and is
        // BadValue. The type asked for is Number, not Integer, because 1.5 is allowed.
        const double halves = stop.toDouble() * 2;
        if (halves != 2 && halves != 3 && halves != 4)
            return fail(LibraryError::Kind::BadValue, prefix + QStringLiteral("stopBits"),
                QString::number(stop.toDouble(), 'g', 17));
        line.stopBitHalves = static_cast<int>(halves);
    }
    line.unknown = unknownOf(object, { "baud", "dataBits", "parity", "stopBits" });
    return true;
}

bool EntryReader::readCommands(const QJsonValue &value, DeviceEntry &entry)
{
    // A missing "commands" gives an entry with no commands.
    if (value.isUndefined())
        return true;
    if (!value.isObject())
        return wrongType(QStringLiteral("commands"), JsonKind::Object);
    const QJsonObject object = value.toObject();
    entry.commands.reserve(std::size_t(object.size()));
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString label = it.key();
        const auto path = [&label] { return QStringLiteral("commands.") + label; };
        EntryCommand command;
        // A label that names no slot of the entry's group is UnknownSlot.
        command.slot = slotByLabel(m_group, label);
        if (command.slot == nullptr)
            return fail(LibraryError::Kind::UnknownSlot, path(), label);
        if (!it.value().isObject())
            return wrongType(path(), JsonKind::Object);
        const QJsonObject fields = it.value().toObject();
        // The fields' faults name the field alone: the command's place is
        // put in front only then, not made for each of many commands.
        if (!text(fields, {}, "hex", command.hex, true) || !hexText({}, "hex", command.hex, true)
            || !text(fields, {}, "notation", command.notation) || !text(fields, {}, "source", command.source)
            || !text(fields, {}, "note", command.note)) {
            // A field fault names only its field, say "hex"; here it becomes
            // "commands.<label>.hex".
            m_error.path.prepend(path() + QLatin1Char('.'));
            return false;
        }
        command.unknown = unknownOf(fields, { "hex", "notation", "source", "note" });
        entry.commands.push_back(std::move(command));
    }
    // The entry's command order is the one sortCommands sets, whatever order the JSON object
    // gives.
    sortCommands(entry.commands);
    return true;
}

bool EntryReader::readSources(const QJsonValue &value, std::vector<EntrySource> &sources)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return wrongType(QStringLiteral("sources"), JsonKind::Array);
    const QJsonArray array = value.toArray();
    sources.reserve(std::size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        // A field fault becomes, for example, "sources[2].title" through the prepend below.
        const auto path = [i] { return QStringLiteral("sources[%1]").arg(i); };
        if (!array[i].isObject())
            return wrongType(path(), JsonKind::Object);
        const QJsonObject fields = array[i].toObject();
        EntrySource source;
        // The source's place is put in front of a field's only for a fault.
        if (!text(fields, {}, "title", source.title) || !text(fields, {}, "address", source.address)) {
            m_error.path.prepend(path() + QLatin1Char('.'));
            return false;
        }
        source.unknown = unknownOf(fields, { "title", "address" });
        sources.push_back(std::move(source));
    }
    return true;
}

// Used for models and notes; `path` lets a fault name the element, as in "models[3]".
bool EntryReader::readTexts(const QJsonValue &value, const QString &path, QStringList &texts)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return wrongType(path, JsonKind::Array);
    const QJsonArray array = value.toArray();
    texts.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array[i].isString())
            return wrongType(path + QStringLiteral("[%1]").arg(i), JsonKind::String);
        texts.append(array[i].toString());
    }
    return true;
}

bool EntryReader::readLog(const QJsonValue &value, std::vector<VerificationMark> &log)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return wrongType(QStringLiteral("log"), JsonKind::Array);
    const QJsonArray array = value.toArray();
    log.reserve(std::size_t(array.size()));
    for (qsizetype i = 0; i < array.size(); ++i) {
        // Unlike commands, the place is made for every mark, since each field check is given the
        // full prefix.
        const QString path = QStringLiteral("log[%1]").arg(i);
        if (!array[i].isObject())
            return wrongType(path, JsonKind::Object);
        const QJsonObject fields = array[i].toObject();
        const QString prefix = path + QLatin1Char('.');
        VerificationMark mark;
        QString result;
        // date, command and result are required, and the date must be valid; model, port, hex and
        // reply are optional. hex and reply need hex digits only and may be empty.
        if (!text(fields, prefix, "date", mark.date, true)
            || !date(prefix + QStringLiteral("date"), mark.date, true)
            || !text(fields, prefix, "command", mark.command, true)
            || !text(fields, prefix, "result", result, true) || !text(fields, prefix, "model", mark.model)
            || !text(fields, prefix, "port", mark.port) || !text(fields, prefix, "hex", mark.hex)
            || !hexText(prefix, "hex", mark.hex, false) || !text(fields, prefix, "reply", mark.reply)
            || !hexText(prefix, "reply", mark.reply, false))
            return false;
        // The label must be a slot of the entry's group even if the entry has no command there;
        // that case is left for the library check's StaleMark.
        if (slotByLabel(m_group, mark.command) == nullptr)
            return fail(LibraryError::Kind::UnknownSlot, prefix + QStringLiteral("command"), mark.command);
        // Exactly these two texts are taken, the one for Works and the other for Fails, and
        // appendEntry writes back the same two; any other text is BadValue.
        if (result == QStringLiteral("有效"))
            mark.result = MarkResult::Works;
        else if (result == QStringLiteral("无效"))
            mark.result = MarkResult::Fails;
        else
            return fail(LibraryError::Kind::BadValue, prefix + QStringLiteral("result"), result);
        mark.unknown = unknownOf(fields, { "date", "command", "result", "model", "port", "hex", "reply" });
        log.push_back(std::move(mark));
    }
    return true;
}

// --- writing ---

void appendEscaped(QByteArray &out, const QString &text)
{
    // Writes the text as a JSON string in UTF-8. Quote and backslash get a backslash, and newline,
    // return and tab get their short escapes.
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\n";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u == '\t') {
            out += "\\t";
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += QStringView(text).mid(i, 2).toUtf8();
            ++i;
        } else if (u < 0x20 || u == 0x7F || u == 0xFEFF || c.isSurrogate()) {
            // Control characters, U+FEFF (which the reader would drop at the
            // start of a text) and a lone surrogate half (which UTF-8
            // cannot carry) as escapes.
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1();
        } else {
            out += QString(c).toUtf8();
        }
    }
    out += '"';
}

void appendValue(QByteArray &out, const QJsonValue &value);

void appendNumber(QByteArray &out, double number)
{
    // Whole numbers under 1e15 in size are written without a fraction (9600.0 gives "9600");
    // others with 17 significant digits so the same double reads back, such as "1.5".
    if (number == std::floor(number) && std::abs(number) < 1e15)
        out += QByteArray::number(static_cast<qint64>(number));
    else
        out += QByteArray::number(number, 'g', 17);
}

void appendValue(QByteArray &out, const QJsonValue &value)
{
    // Compact JSON on one line, with ", " and ": " between parts; object members come in the
    // object's iteration order. An undefined value is written as null.
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += "null"; break;
    case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; break;
    case QJsonValue::Double: appendNumber(out, value.toDouble()); break;
    case QJsonValue::String: appendEscaped(out, value.toString()); break;
    case QJsonValue::Array: {
        out += '[';
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ", ";
            appendValue(out, array[i]);
        }
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        out += '{';
        const QJsonObject object = value.toObject();
        bool first = true;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first)
                out += ", ";
            first = false;
            appendEscaped(out, it.key());
            out += ": ";
            appendValue(out, it.value());
        }
        out += '}';
        break;
    }
    }
}

// An object's members on one line: the known ones in their order (empty
// texts left out), then the unknown ones in key order.
class LineObject {
public:
    // Empty texts are left out unless `always` is set, which keeps required members such as a
    // command's hex.
    void text(const char *key, const QString &value, bool always = false)
    {
        if (value.isEmpty() && !always)
            return;
        member(key);
        appendEscaped(m_out, value);
    }
    // `value` must already be JSON text, such as a number.
    void raw(const char *key, const QByteArray &value)
    {
        member(key);
        m_out += value;
    }
    // Adds the unknown members after the known ones and puts braces around them; it is called
    // once, when all known members are in.
    QByteArray finish(const QJsonObject &unknown)
    {
        for (auto it = unknown.begin(); it != unknown.end(); ++it) {
            separate();
            appendEscaped(m_out, it.key());
            m_out += ": ";
            appendValue(m_out, it.value());
        }
        return '{' + m_out + '}';
    }

private:
    void separate()
    {
        if (!m_out.isEmpty())
            m_out += ", ";
    }
    void member(const char *key)
    {
        separate();
        m_out += '"';
        m_out += key;
        m_out += "\": ";
    }
    // The members so far, without braces; being empty means no separator is needed yet.
    QByteArray m_out;
};

// A list of one-line items, each on its own line, at an indent.
void appendLines(
    QByteArray &out, const QByteArray &key, const std::vector<QByteArray> &items, char open, char close)
{
    // An empty list stays on one line, as `"log": [],`. Otherwise the items go at eight spaces and
    // the closing bracket at six. Every list ends with ",\n", which appendEntry's final chop
    // relies on.
    out += "      \"" + key + "\": " + open;
    if (items.empty()) {
        out += close;
        out += ",\n";
        return;
    }
    out += '\n';
    for (std::size_t i = 0; i < items.size(); ++i) {
        out += "        " + items[i];
        out += i + 1 < items.size() ? ",\n" : "\n";
    }
    out += "      ";
    out += close;
    out += ",\n";
}

QByteArray escaped(const QString &text)
{
    QByteArray out;
    appendEscaped(out, text);
    return out;
}

void appendEntry(QByteArray &out, const DeviceEntry &entry)
{
    // Every member ends with ",\n"; the chop at the end removes the last one.
    const auto member = [&out](const char *key, const QByteArray &value) {
        out += "      \"";
        out += key;
        out += "\": " + value + ",\n";
    };
    out += "    {\n";
    member("id", escaped(entry.id));
    member("revision", QByteArray::number(entry.revision));
    // base is written only when it is set, which matches its being optional on reading.
    if (entry.base)
        member("base", QByteArray::number(*entry.base));
    member("date", escaped(entry.date));
    member("author", escaped(entry.author));
    member("group", escaped(groupCaption(entry.group)));
    member("maker", escaped(entry.maker));
    QByteArray models = "[";
    for (qsizetype i = 0; i < entry.models.size(); ++i)
        models += (i > 0 ? ", " : "") + escaped(entry.models[i]);
    member("models", models + ']');
    member("protocol", escaped(entry.protocol));
    LineObject line;
    line.raw("baud", QByteArray::number(entry.line.baud));
    line.raw("dataBits", QByteArray::number(entry.line.dataBits));
    line.text("parity", parityWord(entry.line.parity), true);
    // Halves 3 give "1.5"; otherwise halves / 2, so 2 gives 1 and 4 gives 2.
    line.raw("stopBits",
        entry.line.stopBitHalves == 3 ? QByteArray("1.5") : QByteArray::number(entry.line.stopBitHalves / 2));
    member("line", line.finish(entry.line.unknown));

    std::vector<QByteArray> commands;
    for (const EntryCommand &command : entry.commands) {
        LineObject fields;
        fields.text("hex", command.hex, true);
        fields.text("notation", command.notation);
        fields.text("source", command.source);
        fields.text("note", command.note);
        // Each command's key is its slot's key, which readCommands looks up again by label.
        commands.push_back(escaped(slotKey(*command.slot)) + ": " + fields.finish(command.unknown));
    }
    appendLines(out, "commands", commands, '{', '}');
    std::vector<QByteArray> sources;
    for (const EntrySource &source : entry.sources) {
        LineObject fields;
        fields.text("title", source.title, true);
        fields.text("address", source.address);
        sources.push_back(fields.finish(source.unknown));
    }
    appendLines(out, "sources", sources, '[', ']');
    std::vector<QByteArray> notes;
    for (const QString &note : entry.notes)
        notes.push_back(escaped(note));
    appendLines(out, "notes", notes, '[', ']');
    std::vector<QByteArray> log;
    for (const VerificationMark &mark : entry.log) {
        LineObject fields;
        fields.text("date", mark.date, true);
        fields.text("command", mark.command, true);
        // Works gives the first of the two texts readLog takes; anything else gives the second.
        fields.text("result",
            mark.result == MarkResult::Works ? QStringLiteral("有效") : QStringLiteral("无效"), true);
        fields.text("model", mark.model);
        fields.text("port", mark.port);
        fields.text("hex", mark.hex);
        fields.text("reply", mark.reply);
        log.push_back(fields.finish(mark.unknown));
    }
    appendLines(out, "log", log, '[', ']');
    // Unknown entry members come last, in the object's key order.
    for (auto it = entry.unknown.begin(); it != entry.unknown.end(); ++it) {
        QByteArray value;
        appendValue(value, it.value());
        out += "      " + escaped(it.key()) + ": " + value + ",\n";
    }
    // There is always a comma to drop, because the log list above always ends with ",\n".
    out.chop(2); // the last member's comma
    out += "\n    }";
}

// What the JSON reader lets pass in text it accepts: a key twice in one
// object (it keeps the last, silently: a hand-edited command or id would
// vanish) and a raw control character inside a text, which JSON forbids.
// The first such fault, with the byte offset of its place.
struct ScanFault {
    LibraryError::Kind kind = LibraryError::Kind::DuplicateKey;
    // A byte offset into the text as parsed (after a leading byte-order mark is removed); -1 until
    // set.
    qsizetype offset = -1;
    QString key; // DuplicateKey
    int code = 0; // ControlCharacter
};

unsigned hexAt(std::string_view text, std::size_t at)
{
    unsigned value = 0;
    for (std::size_t k = at; k < at + 4 && k < text.size(); ++k) {
        const char c = text[k];
        const unsigned digit = c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
        value = value * 16 + (digit & 0xF);
    }
    return value;
}

void appendUtf8(std::string &out, char32_t code)
{
    // Plain UTF-8 encoding without checks: a lone surrogate such as 0xD800 becomes ED A0 80.
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// A key with escapes as UTF-8, to compare with keys written plainly. A pair
// of escaped surrogates joins into its character, as plain text holds it; a
// half on its own keeps its three-byte form, which valid UTF-8 never holds,
// so that it equals no plain key.
std::string decodedKey(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        const char escape = i + 1 < raw.size() ? raw[++i] : '\0';
        switch (escape) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            char32_t code = hexAt(raw, i + 1);
            i += 4;
            if (code >= 0xD800 && code <= 0xDBFF && i + 6 < raw.size() && raw[i + 1] == '\\'
                && raw[i + 2] == 'u') {
                const char32_t low = hexAt(raw, i + 3);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
            }
            appendUtf8(out, code);
            break;
        }
        default: out += escape; break;
        }
    }
    return out;
}

// The key as the JSON reader gives it, for the message.
QString keyText(std::string_view raw)
{
    // Plain runs are gathered as bytes and decoded as UTF-8 before each escape, so a multi-byte
    // character is never split.
    QString text;
    QByteArray plain;
    const auto flush = [&] {
        text += QString::fromUtf8(plain);
        plain.clear();
    };
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            plain += raw[i];
            continue;
        }
        flush();
        const char escape = i + 1 < raw.size() ? raw[++i] : '\0';
        switch (escape) {
        case 'b': text += QChar(0x08); break;
        case 'f': text += QChar(0x0C); break;
        case 'n': text += QChar(0x0A); break;
        case 'r': text += QChar(0x0D); break;
        case 't': text += QChar(0x09); break;
        case 'u':
            // Pairs of surrogates join in the UTF-16 text as they are.
            text += QChar(char16_t(hexAt(raw, i + 1)));
            i += 4;
            break;
        default: text += QLatin1Char(escape); break;
        }
    }
    flush();
    return text;
}

// `entryStarts` gets the offset of each element of the top level's
// "entries", so that a fault found later in an entry can be placed. One
// pass over the bytes: keys are compared as they stand in the text (only
// those with an escape are decoded), values are only looked through.
std::optional<ScanFault> scanAcceptedJson(const QByteArray &bytes, std::vector<qsizetype> &entryStarts)
{
    // One frame for each open bracket. `expectKey` is set by "{" and by each "," in an object, and
    // cleared by the key it lets in, so the string after the key (its value) is not taken for a
    // key.
    struct Frame {
        bool object = false;
        bool expectKey = false;
        std::vector<std::string_view> keys;
        std::unordered_set<std::string_view> many; // all keys, once there are many
    };
    // Up to so many keys are compared one by one: an object of the format
    // has fewer, and a hand-made one with thousands stays linear.
    constexpr std::size_t kFewKeys = 24;
    // Frames are kept for reuse, with the memory of their keys.
    std::vector<Frame> frames;
    // The number of open brackets; frames past it are left for reuse.
    std::size_t depth = 0;
    // A view into `bytes` or into `decoded`, which both live until the scan returns.
    std::string_view topKey; // the last key of the top level
    // A deque, because adding to it leaves earlier elements in place, so views of decoded keys
    // held in frames stay valid.
    std::deque<std::string> decoded; // keys with escapes, as UTF-8
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '{' || c == '[') {
            // At depth 2 the open frames are the top object and the array that is the value of its
            // last key; when that key is "entries" and no comma came after it, this bracket opens
            // one of its elements.
            if (depth == 2 && !frames[0].expectKey && topKey == "entries")
                entryStarts.push_back(i);
            if (depth == frames.size())
                frames.emplace_back();
            Frame &frame = frames[depth++];
            frame.object = c == '{';
            frame.expectKey = frame.object;
            // Clearing keeps the vectors' memory for the next object at this depth.
            frame.keys.clear();
            frame.many.clear();
        } else if (c == '}' || c == ']') {
            if (depth > 0)
                --depth;
        } else if (c == ',') {
            if (depth > 0 && frames[depth - 1].object)
                frames[depth - 1].expectKey = true;
        } else if (c == '"') {
            const qsizetype start = i;
            bool escaped = false;
            for (++i; i < size && data[i] != '"'; ++i) {
                const auto byte = static_cast<unsigned char>(data[i]);
                // A raw byte below 0x20 is only a fault inside a string; outside one, the reader
                // takes newlines and tabs as layout. The fault gives that byte's offset and value.
                if (byte < 0x20)
                    return ScanFault { LibraryError::Kind::ControlCharacter, i, {}, int(byte) };
                if (byte == '\\') {
                    // The escaped character is no end of the text.
                    escaped = true;
                    // Skipping the escaped character keeps \" from ending the string.
                    ++i;
                }
            }
            // Only strings in a key position are compared; values and array elements are passed
            // over.
            if (depth == 0 || !frames[depth - 1].object || !frames[depth - 1].expectKey)
                continue;
            Frame &frame = frames[depth - 1];
            frame.expectKey = false;
            const std::string_view raw(data + start + 1, std::size_t(std::min(i, size) - start - 1));
            // Only a key with an escape is decoded and stored; the others are compared as views
            // into the bytes.
            const std::string_view key
                = escaped ? std::string_view(decoded.emplace_back(decodedKey(raw))) : raw;
            if (depth == 1)
                topKey = key;
            bool twice = false;
            // Up to kFewKeys keys are searched one by one; the key after them moves them all into
            // the hash set, and from then on only the set is used.
            if (frame.many.empty()) {
                twice = std::find(frame.keys.begin(), frame.keys.end(), key) != frame.keys.end();
                frame.keys.push_back(key);
                if (frame.keys.size() > kFewKeys)
                    frame.many.insert(frame.keys.begin(), frame.keys.end());
            } else {
                twice = !frame.many.insert(key).second;
            }
            if (twice)
                return ScanFault { LibraryError::Kind::DuplicateKey, start, keyText(raw), 0 };
        }
    }
    return std::nullopt;
}

} // namespace

QString jsonText(const QJsonValue &value)
{
    // An undefined value gives empty text; any other value is written as writeLibrary writes
    // unknown members.
    if (value.isUndefined())
        return {};
    QByteArray out;
    appendValue(out, value);
    return QString::fromUtf8(out);
}

QString parityWord(Parity parity)
{
    return QLatin1String(kParityWords[static_cast<std::size_t>(parity)]);
}

Result<LibraryContent, LibraryError> parseLibrary(const QByteArray &input)
{
    // The limit is checked before any decoding work.
    if (input.size() > kMaxLibraryFileBytes) {
        LibraryError error = errorOf(LibraryError::Kind::TooLarge);
        error.number = input.size();
        return failure(error);
    }
    // A byte-order mark that an editor put in front is no content.
    QByteArray bytes = input.startsWith("\xEF\xBB\xBF") ? input.mid(3) : input;
    // The fault is placed at the first byte that is not UTF-8.
    if (const qsizetype bad = firstBadUtf8(bytes); bad >= 0) {
        LibraryError error = errorOf(LibraryError::Kind::NotUtf8);
        placeOf(bytes, bad, error);
        return failure(error);
    }
    // The JSON reader drops a U+FEFF that begins a text as a byte-order
    // mark, and a key that began with one can then not be looked up: the
    // escape, which means the same, is kept.
    if (bytes.contains("\xEF\xBB\xBF"))
        bytes.replace("\xEF\xBB\xBF", "\\ufeff");
    // Syntax faults are placed by the JSON reader's own offset, counted in the same bytes the
    // reader saw.
    QJsonParseError parsed {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        LibraryError error = errorOf(LibraryError::Kind::BrokenJson);
        error.parseError = parsed.error;
        placeOf(bytes, parsed.offset, error);
        return failure(error);
    }
    std::vector<qsizetype> entryStarts;
    // Runs only on accepted JSON, which its key decoding relies on; entryStarts from it places a
    // duplicate id below.
    if (const std::optional<ScanFault> fault = scanAcceptedJson(bytes, entryStarts)) {
        LibraryError error = errorOf(fault->kind);
        error.value = fault->key;
        error.number = fault->code;
        placeOf(bytes, fault->offset, error);
        return failure(error);
    }
    // Without an object top whose "format" text equals kLibraryFormatName, the text is
    // NotALibrary, with no place.
    if (!document.isObject()
        || document.object().value(QLatin1String("format")).toString() != QLatin1String(kLibraryFormatName))
        return failure(errorOf(LibraryError::Kind::NotALibrary));
    const QJsonObject top = document.object();
    const QJsonValue version = top.value(QLatin1String("version"));
    // The version must be a whole number: missing gives Missing, anything else gives WrongType.
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble())) {
        LibraryError error
            = errorOf(version.isUndefined() ? LibraryError::Kind::Missing : LibraryError::Kind::WrongType);
        error.path = QStringLiteral("version");
        error.expected = JsonKind::Integer;
        return failure(error);
    }
    // Any version other than this one, lower or higher, is NewerVersion; the clamp keeps the cast
    // to qint64 in range, so 1e300 is reported as 1e15.
    if (version.toDouble() != kLibraryFormatVersion) {
        LibraryError error = errorOf(LibraryError::Kind::NewerVersion);
        error.path = QStringLiteral("version");
        error.number = static_cast<qint64>(std::clamp(version.toDouble(), -1e15, 1e15));
        return failure(error);
    }
    const QJsonValue entries = top.value(QLatin1String("entries"));
    if (!entries.isArray()) {
        LibraryError error
            = errorOf(entries.isUndefined() ? LibraryError::Kind::Missing : LibraryError::Kind::WrongType);
        error.path = QStringLiteral("entries");
        error.expected = JsonKind::Array;
        return failure(error);
    }
    LibraryContent content;
    const QJsonArray array = entries.toArray();
    std::set<QString> ids;
    for (qsizetype i = 0; i < array.size(); ++i) {
        LibraryError error;
        // Every element must be an object, so for a later duplicate id all elements before it were
        // objects and the i-th entry start belongs to element i.
        if (!array[i].isObject()) {
            error = errorOf(LibraryError::Kind::WrongType);
            error.entryIndex = int(i);
            error.expected = JsonKind::Object;
            return failure(error);
        }
        DeviceEntry entry;
        // The first fault in any entry ends the whole parse.
        if (!EntryReader(int(i), error).read(array[i].toObject(), entry))
            return failure(error);
        // A later entry with an id already seen is reported at its own start.
        if (!ids.insert(entry.id).second) {
            error = errorOf(LibraryError::Kind::DuplicateId);
            // Named by its place: its id names two entries.
            error.entryIndex = int(i);
            error.path = QStringLiteral("id");
            error.value = entry.id;
            if (std::size_t(i) < entryStarts.size())
                placeOf(bytes, entryStarts[std::size_t(i)], error);
            return failure(error);
        }
        content.entries.push_back(std::move(entry));
    }
    // Taken member by member: removing from a copy of the top would copy
    // the whole document, entries and all.
    for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
        if (it.key() != QLatin1String("format") && it.key() != QLatin1String("version")
            && it.key() != QLatin1String("entries"))
            content.unknown.insert(it.key(), it.value());
    }
    return content;
}

Result<LibraryContent, LibraryError> readLibraryFile(const std::filesystem::path &file)
{
    std::error_code system;
    bool notAFile = false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> stream(
        openRegularFile(file, FileAccess::Read, system, notAFile), &std::fclose);
    if (!stream) {
        LibraryError error = errorOf(LibraryError::Kind::Unreadable);
        // A missing file is told apart from other failures; checkLibrary takes a missing file as
        // an empty result.
        const bool missing = system == std::errc::no_such_file_or_directory;
        error.file
            = FileError { notAFile ? FileError::Kind::NotAFile
                                   : (missing ? FileError::Kind::Missing : FileError::Kind::Unreadable),
                  system };
        return failure(error);
    }
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
    // A file already past the limit by its size is refused before reading; if the size cannot be
    // had, the read below decides.
    if (!sizeError && size > std::uintmax_t(kMaxLibraryFileBytes)) {
        LibraryError error = errorOf(LibraryError::Kind::TooLarge);
        error.number = qint64(size);
        return failure(error);
    }
    // Reads at most one byte past the limit: a larger file is refused by
    // what was read, whatever its size says meanwhile. Read straight into
    // the text, sized by the file: most files take one call and no copy.
    constexpr qsizetype kMost = kMaxLibraryFileBytes + 1;
    // Unbuffered: the bytes go from the system into the text, without the
    // stream's own buffer (and its look at the file) for each of many files.
    std::setvbuf(stream.get(), nullptr, _IONBF, 0);
    QByteArray bytes;
    qsizetype have = 0;
    // Room is the size plus one, so a file that did not grow reads in one call: a 1000-byte file
    // gets room 1001, and fread returns 1000, which ends the loop. With no known size, it starts
    // at 64 KiB.
    qsizetype room = std::min<qsizetype>(kMost, sizeError ? 65536 : qsizetype(size) + 1);
    for (;;) {
        bytes.resize(room);
        have += qsizetype(std::fread(bytes.data() + have, 1, std::size_t(room - have), stream.get()));
        // A short read means the end of the file; reaching kMost means enough was read to judge
        // the size.
        if (have < room || room == kMost)
            break;
        // Doubling, such as 1001 to 2002, until kMost.
        room = std::min<qsizetype>(kMost, room * 2);
    }
    bytes.truncate(have);
    // A read error becomes Unreadable with an I/O error code.
    if (std::ferror(stream.get())) {
        LibraryError error = errorOf(LibraryError::Kind::Unreadable);
        error.file = FileError { FileError::Kind::Unreadable, std::make_error_code(std::errc::io_error) };
        return failure(error);
    }
    // Holding even one byte past the limit is enough to call the file too large.
    if (bytes.size() > kMaxLibraryFileBytes) {
        LibraryError error = errorOf(LibraryError::Kind::TooLarge);
        error.number = bytes.size();
        return failure(error);
    }
    return parseLibrary(bytes);
}

QByteArray writeLibrary(const LibraryContent &content)
{
    // The order is fixed: format, version, entries (each at four spaces, separated by ",\n"), then
    // the unknown top members; no entries give "[]", and the text ends with a newline.
    QByteArray out = "{\n  \"format\": \"";
    out += kLibraryFormatName;
    out += "\",\n  \"version\": " + QByteArray::number(kLibraryFormatVersion) + ",\n  \"entries\": [";
    for (std::size_t i = 0; i < content.entries.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        appendEntry(out, content.entries[i]);
    }
    out += content.entries.empty() ? "]" : "\n  ]";
    for (auto it = content.unknown.begin(); it != content.unknown.end(); ++it) {
        QByteArray value;
        appendValue(value, it.value());
        out += ",\n  " + escaped(it.key()) + ": " + value;
    }
    out += "\n}\n";
    return out;
}

} // namespace velmora
