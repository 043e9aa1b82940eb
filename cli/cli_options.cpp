/*
 * Turns the arguments after the program name into a CliOptions, or into a UsageError that carries
 * a Chinese message and a hint. parseCommandLine registers every option row with
 * QCommandLineParser, parses, and pairs each option the user named with its value (occurrences).
 * It then checks, in order: the command word, help and version requests, the parser's own refusals
 * (explained by parseError), each option against the command, alternatives, dependencies and
 * required options, and finally the operands. Each option is converted into its CliOptions field
 * by applyOption, using number, item or addPort. The first failure ends the parse.
 */
#include "cli/cli_options.h"

#include "cli/table_text.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace velmora::cli {

namespace {

// Used as the maximum to mean "no upper bound"; number() compares against it to choose how the
// error message words the expected range.
constexpr int kNoMaximum = std::numeric_limits<int>::max();
// listen waits this many seconds in milliseconds, in an int.
constexpr int kMostSeconds = kNoMaximum / 1000;
// Arrays indexed by std::size_t(row.id) are sized with this, so Version must be the highest
// OptionId.
constexpr std::size_t kOptionCount = std::size_t(OptionId::Version) + 1;

// The long spelling, used in messages about options the user did not type, such as one that is
// required or needed.
QString longForm(const OptionRow &row)
{
    return QStringLiteral("--") + tableText(row.longName);
}

// "a、b、c 或 d"
QString choices(const QStringList &words)
{
    // With no words the result is empty, and with one word it is that word alone. With three
    // words, e.g. {a, b, c}, the result is "a、b 或 c".
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral("、")) + QStringLiteral(" 或 ") + words.last();
}

// One option as the user gave it: the name as written, with dashes, and its value.
struct Occurrence {
    // Points into optionRows(), so it stays valid for as long as that table does.
    const OptionRow *row;
    // "-" plus a one-letter name, or "--" plus a longer one, so that messages quote the form the
    // user wrote.
    QString spelled;
    std::optional<QString> value; // none: the line ended where the value belonged
};

// A linear scan of the rows, matching either the long name or the one-letter short name. Returns
// nullptr for a name that no row has.
const OptionRow *optionNamed(const QString &name)
{
    for (const OptionRow &row : optionRows()) {
        if (name == tableText(row.longName) || (row.shortName && name == QString(QLatin1Char(row.shortName))))
            return &row;
    }
    return nullptr;
}

// The parser lists the names in the order given, and each option's values
// in the same order: the k-th time an option is named, its k-th value.
std::vector<Occurrence> occurrences(const QCommandLineParser &parser)
{
    std::vector<Occurrence> list;
    // Counts, per option id, how many of that option's values have already been handed out.
    std::array<qsizetype, kOptionCount> seen {};
    for (const QString &name : parser.optionNames()) {
        const OptionRow *row = optionNamed(name);
        // Unknown names are left for parseError, which reads them from the parser.
        if (!row)
            continue;
        // The parser reports names without dashes; a one-character name is taken to be the short
        // form.
        Occurrence occurrence { row, (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name,
            {} };
        if (row->valueName) {
            // The parser returns an option's values by either of its names, so asking by the long
            // name also gathers values given with the short one.
            const QStringList values = parser.values(tableText(row->longName));
            const qsizetype index = seen[std::size_t(row->id)]++;
            // There are fewer values than occurrences when the line ended after the option. For
            // "--x 2 --x", the first occurrence gets "2" and the second gets none, which
            // parseError then reports as a missing value.
            if (index < values.size())
                occurrence.value = values[index];
        }
        list.push_back(std::move(occurrence));
    }
    return list;
}

// The arguments up to "--", after which nothing is an option.
QStringList optionPart(const QStringList &arguments)
{
    // Only the first "--" counts; everything after it is positional, even another "--".
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    return end < 0 ? arguments : arguments.mid(0, end);
}

// Why the parser refused the line, in the words the user wrote.
QString parseError(
    const QCommandLineParser &parser, const QStringList &arguments, const std::vector<Occurrence> &given)
{
    const QStringList options = optionPart(arguments);
    // Reasons are tried in a fixed order: an unknown option, then a missing value, then a value
    // given to an option that takes none, and finally the parser's own text.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        if (name.isEmpty()) {
            // "--=value": no name at all.
            const auto bare = std::find_if(options.begin(), options.end(),
                [](const QString &argument) { return argument.startsWith(QStringLiteral("--=")); });
            return QStringLiteral("未知选项 %1").arg(bare == options.end() ? QStringLiteral("--") : *bare);
        }
        // Whether the unknown name was written long is decided by finding "--name" or "--name="
        // among the arguments. For "-hx" the parser reports "x"; no "--x" is present, so the
        // message names "-x".
        const QString asLong = QStringLiteral("--") + name;
        const bool long_ = std::any_of(options.begin(), options.end(), [&](const QString &argument) {
            return argument == asLong || argument.startsWith(asLong + QLatin1Char('='));
        });
        // Otherwise a letter of a group of short options, as -x in -hx.
        return QStringLiteral("未知选项 %1").arg(long_ ? asLong : QStringLiteral("-") + name);
    }
    for (const Occurrence &occurrence : given) {
        if (occurrence.row->valueName && !occurrence.value)
            return QStringLiteral("选项 %1 缺少取值").arg(occurrence.spelled);
    }
    // The parser refuses "--name=value" for an option without a value. This names that option in
    // the user's own words; for "--abc=1" the name is "abc".
    for (const QString &argument : options) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (!argument.startsWith(QStringLiteral("--")) || equals < 0)
            continue;
        const QString name = argument.mid(2, equals - 2);
        if (const OptionRow *row = optionNamed(name); row && !row->valueName)
            return QStringLiteral("选项 --%1 不接受取值").arg(name);
    }
    return parser.errorText();
}

// A decimal number of ASCII digits, nothing around it.
std::optional<int> wholeNumber(const QString &digits, int minimum, int maximum)
{
    // Ten digits at most keeps the running value well inside qint64, and the range check below
    // settles the rest. Leading zeros count toward the ten digits.
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        // Only ASCII digits are accepted: a sign, a space or a digit from another script fails.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    // Both bounds are inclusive.
    if (value < minimum || value > maximum)
        return std::nullopt;
    return int(value);
}

Result<void, QString> number(const Occurrence &occurrence, int minimum, int maximum, std::optional<int> &into)
{
    // On failure `into` is left empty, not holding an earlier value.
    into = wholeNumber(*occurrence.value, minimum, maximum);
    if (into)
        return {};
    // A finite maximum gives the range form. For example, --seconds reads " 0 到 2147483 之间的整数",
    // since kMostSeconds is 2147483647 / 1000 = 2147483. Otherwise the message says positive when
    // the minimum is above 0, and non-negative when it is 0.
    QString expected = maximum != kNoMaximum
        ? QStringLiteral(" %1 到 %2 之间的整数").arg(minimum).arg(maximum)
        : minimum > 0 ? QStringLiteral("正整数")
                      : QStringLiteral("非负整数");
    return failure(
        QStringLiteral("选项 %1 的取值“%2”不是%3").arg(occurrence.spelled, *occurrence.value, expected));
}

// The index of the value among the row's words.
Result<void, QString> item(const Occurrence &occurrence, const char *what, int &into)
{
    // The match is exact and case-sensitive against the row's words in table order; the index
    // found is what the callers store or map.
    QStringList words;
    for (const char *word : occurrence.row->words)
        words << tableText(word);
    // Set to -1 when the value is not among the words.
    into = int(words.indexOf(*occurrence.value));
    if (into >= 0)
        return {};
    return failure(QStringLiteral("选项 %1 的取值“%2”不是%3（%4）")
                       .arg(occurrence.spelled, *occurrence.value, tableText(what), choices(words)));
}

// The same port twice would be opened twice: the second would find it taken.
Result<void, QString> addPort(const Occurrence &occurrence, PortGiven port, CliOptions &o)
{
    // PortGiven compares both number and device text. The same number twice, or the same device
    // text twice, is refused here; two spellings that reach one device are not caught at this
    // point.
    if (std::find(o.ports.begin(), o.ports.end(), port) != o.ports.end())
        return failure(QStringLiteral("%1 %2 给了两次").arg(occurrence.spelled, *occurrence.value));
    o.ports.push_back(std::move(port));
    return {};
}

// What the four rate options take, for the message when a value is not one.
constexpr const char *kRateWhat = "可设置的波特率";

Result<void, QString> applyOption(const Occurrence &occurrence, CliOptions &o)
{
    // Called only after a successful parse, so every option that takes a value has one here and
    // *occurrence.value is present.
    switch (occurrence.row->id) {
    case OptionId::Port: {
        PortGiven port;
        // Port numbers start at 1 and have no upper bound here.
        if (auto given = number(occurrence, 1, kNoMaximum, port.number); !given)
            return given;
        return addPort(occurrence, std::move(port), o);
    }
    // The device text is stored as typed; resolving it to a path happens when the command runs.
    case OptionId::Device: return addPort(occurrence, PortGiven { std::nullopt, *occurrence.value }, o);
    case OptionId::Rate: return number(occurrence, 1, kNoMaximum, o.rate);
    case OptionId::Binding: return item(occurrence, "可选的设备端口", o.binding);
    case OptionId::AllowEmpty: o.allowEmpty = true; return {};
    case OptionId::Sequencer: return item(occurrence, kRateWhat, o.rates.sequencer);
    case OptionId::Projector: return item(occurrence, kRateWhat, o.rates.projector);
    case OptionId::Player: return item(occurrence, kRateWhat, o.rates.player);
    case OptionId::Amplifier: return item(occurrence, kRateWhat, o.rates.amplifier);
    case OptionId::Seconds: return number(occurrence, 0, kMostSeconds, o.seconds);
    case OptionId::Record: o.record = *occurrence.value; return {};
    case OptionId::NoRecord: o.noRecord = true; return {};
    case OptionId::Log: o.log = *occurrence.value; return {};
    case OptionId::Format: {
        int format = 0;
        auto chosen = item(occurrence, "可选的输出格式", format);
        // item leaves format at -1 when the value is unknown, so tsv stays false and the error is
        // still returned.
        o.tsv = format == 1;
        return chosen;
    }
    case OptionId::Checksum: {
        int index = 0;
        if (auto known = item(occurrence, "可用的校验算法", index); !known)
            return known;
        // kChecksumKinds must list the kinds in the same order as the row's words, since the word
        // index picks the kind.
        o.checksum = kChecksumKinds[std::size_t(index)];
        return {};
    }
    case OptionId::From: return number(occurrence, 1, kNoMaximum, o.from);
    case OptionId::To: return number(occurrence, 1, kNoMaximum, o.to);
    case OptionId::Input: {
        int index = 0;
        if (auto known = item(occurrence, "可用的写法", index); !known)
            return known;
        // The enum value is the word index, so the row's words must follow InputNotation's order.
        o.input = InputNotation(index);
        return {};
    }
    case OptionId::Group: {
        int index = 0;
        if (auto known = item(occurrence, "可选的设备组", index); !known)
            return known;
        o.group = index;
        return {};
    }
    case OptionId::Yes: o.yes = true; return {};
    case OptionId::Output: o.output = *occurrence.value; return {};
    case OptionId::Maker: o.maker = *occurrence.value; return {};
    // Model and Take collect every value, in the order given.
    case OptionId::Model: o.models << *occurrence.value; return {};
    case OptionId::Id: o.id = *occurrence.value; return {};
    case OptionId::DataBits: return number(occurrence, 5, 8, o.dataBits);
    case OptionId::Parity: {
        int index = 0;
        if (auto known = item(occurrence, "可选的校验位", index); !known)
            return known;
        o.parity = index;
        return {};
    }
    case OptionId::StopBits: {
        int index = 0;
        if (auto known = item(occurrence, "可选的停止位", index); !known)
            return known;
        // Stored in halves: words 0, 1 and 2 become 2, 3 and 4.
        o.stopBitHalves = index + 2;
        return {};
    }
    case OptionId::LibraryPlace: o.library = *occurrence.value; return {};
    case OptionId::KeepBoth: o.keepBoth = true; return {};
    case OptionId::Take: o.take << *occurrence.value; return {};
    case OptionId::Base: return number(occurrence, 1, kNoMaximum, o.base);
    // Help and Version never reach this point: parseCommandLine returns before applying options
    // when either is set.
    case OptionId::Help:
    case OptionId::Version: break;
    }
    return {};
}

// The interval list's items are two upper-case hex digits, 00 to FE; the
// window upper-cases what is typed, so a lower-case letter means its capital.
std::optional<QString> intervalItem(const QString &given)
{
    // Only a to f are upper-cased; any other character stays as it is and then fails the digit
    // test.
    QString item = given;
    for (QChar &c : item) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            c = c.toUpper();
    }
    const auto isDigit = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    // Exactly two digits, and not FF. "0a" becomes "0A" and is accepted; "ff" becomes "FF" and is
    // refused.
    if (item.size() != 2 || !std::all_of(item.begin(), item.end(), isDigit) || item == QStringLiteral("FF"))
        return std::nullopt;
    return item;
}

// Each option is registered with its short name first (if it has one) and then its long name. The
// parser is returned so that the call can be chained into parse().
QCommandLineParser &addOptions(QCommandLineParser &parser)
{
    for (const OptionRow &row : optionRows()) {
        QStringList names;
        if (row.shortName)
            names << QString(QLatin1Char(row.shortName));
        names << tableText(row.longName);
        QCommandLineOption option(names);
        if (row.valueName)
            option.setValueName(tableText(row.valueName));
        parser.addOption(option);
    }
    return parser;
}

} // namespace

Result<CliOptions, UsageError> parseCommandLine(const QStringList &arguments)
{
    CliOptions o;
    QString hint = QStringLiteral("用法见 velmora-cli --help");
    // The lambda captures hint by reference, so once a command is recognised every later refusal
    // points to that command's help.
    const auto refuse = [&hint](const QString &error) { return failure(UsageError { error, hint }); };

    QCommandLineParser parser;
    // The parser takes the first argument for the program's name.
    const bool parsed = addOptions(parser).parse(QStringList { QStringLiteral("velmora-cli") } + arguments);
    // Collected even when parsing failed, since parseError needs them to name a missing value.
    const std::vector<Occurrence> given = occurrences(parser);
    const QStringList positional = parser.positionalArguments();

    const CommandRow *command = nullptr;
    if (!positional.isEmpty()) {
        command = findCommand(positional.first().toStdString());
        if (!command)
            return refuse(QStringLiteral("未知命令“%1”").arg(positional.first()));
        // The help command keeps the general hint rather than pointing to help about help.
        if (command->command != Command::Help)
            hint = QStringLiteral("用法见 velmora-cli help %1").arg(tableText(command->name));
    }
    // Asking for help or the version is never an error, whatever else the line holds.
    if (parser.isSet(QStringLiteral("help"))) {
        o.command = Command::Help;
        if (command)
            o.helpTopic = command->command;
        return o;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        o.command = Command::Version;
        return o;
    }
    if (!parsed)
        return refuse(parseError(parser, arguments, given));
    // With no command at all, the message lists every command's name as the choices.
    if (!command) {
        QStringList names;
        for (const CommandRow &row : commandRows())
            names << tableText(row.name);
        return refuse(QStringLiteral("缺少命令（%1）").arg(choices(names)));
    }
    o.command = command->command;
    const QString commandName = tableText(command->name);

    // The first occurrence of each option, used for duplicates, alternatives and dependencies
    // below.
    std::array<const Occurrence *, kOptionCount> first {};
    for (const Occurrence &occurrence : given) {
        const OptionRow &row = *occurrence.row;
        if (!takes(row, o.command))
            return refuse(QStringLiteral("命令 %1 不接受选项 %2").arg(commandName, occurrence.spelled));
        const Occurrence *&earlier = first[std::size_t(row.id)];
        // Only options that take a value are held to giving it once; a flag may be repeated. Both
        // values are present because parsing succeeded.
        if (earlier && row.valueName && !contains(row.repeatableIn, o.command))
            return refuse(QStringLiteral("选项 %1 只能给一次，却给了“%2”和“%3”")
                              .arg(occurrence.spelled, *earlier->value, *occurrence.value));
        if (!earlier)
            earlier = &occurrence;
        // "--opt=" passes the parser with an empty value, which is refused here.
        if (row.valueName && occurrence.value->isEmpty())
            return refuse(QStringLiteral("选项 %1 缺少取值").arg(occurrence.spelled));
        if (const auto applied = applyOption(occurrence, o); !applied)
            return refuse(applied.reason());
    }

    QStringList missing;
    // Every row is checked, including options that were not given, so that required ones can be
    // found missing.
    for (const OptionRow &row : optionRows()) {
        const Occurrence *one = first[std::size_t(row.id)];
        const Occurrence *other = row.alternativeTo ? first[std::size_t(*row.alternativeTo)] : nullptr;
        // Options that may both be given repeatedly (--port and --device)
        // are each one of a list, not alternatives.
        const bool together = row.alternativeTo && contains(row.repeatableIn, o.command)
            && contains(findOption(*row.alternativeTo).repeatableIn, o.command);
        // A pair of alternatives given together is reported only from the row whose id is lower
        // than its alternative's, unless both may be repeated in this command.
        if (one && other && row.id < *row.alternativeTo && !together)
            return refuse(QStringLiteral("%1 与 %2 只能选一个").arg(one->spelled, other->spelled));
        if (one && row.onlyWith && !first[std::size_t(*row.onlyWith)])
            return refuse(QStringLiteral("选项 %1 只能与 %2 一起使用")
                              .arg(one->spelled, longForm(findOption(*row.onlyWith))));
        // A required option with an alternative is there when either is,
        // and is missed once, in the alternatives' words.
        if (!contains(row.requiredBy, o.command) || one || other)
            continue;
        // A required pair of alternatives is listed once, from its lower-id row, as "--a 或 --b".
        if (!row.alternativeTo)
            missing << longForm(row);
        else if (row.id < *row.alternativeTo)
            missing
                << QStringLiteral("%1 或 %2").arg(longForm(row), longForm(findOption(*row.alternativeTo)));
    }
    if (!missing.isEmpty())
        return refuse(
            QStringLiteral("命令 %1 缺少选项 %2").arg(commandName, missing.join(QStringLiteral("、"))));

    const QStringList operands = positional.mid(1);
    // The operands allowed: unlimited when the operand repeats, otherwise one if the command takes
    // an operand and none if it does not. If a one-operand command is given two, the second is
    // named as extra.
    const qsizetype most = command->operandRepeats ? operands.size() : (command->operand ? 1 : 0);
    if (operands.size() > most)
        return refuse(QStringLiteral("多余的参数“%1”").arg(operands[most]));
    if (operands.isEmpty() && command->operand && !command->operandOptional)
        return refuse(QStringLiteral("缺少%1").arg(tableText(command->operandWhat)));

    // For Write, Show, Hex, Send and Interval, first() relies on the table marking their operand
    // as required, so that the check above has ensured one is present.
    switch (o.command) {
    case Command::Write:
    case Command::Show: o.file = operands.first(); break;
    case Command::Hex:
    case Command::Send: o.text = operands.first(); break;
    case Command::Interval:
        // The operand is normalised to upper case here, so o.interval always holds two upper-case
        // digits from 00 to FE.
        if (const auto item = intervalItem(operands.first()))
            o.interval = *item;
        else
            return refuse(
                QStringLiteral("数据间隔“%1”不是 00 到 FE 之间的两位十六进制数").arg(operands.first()));
        break;
    case Command::Help:
        if (!operands.isEmpty()) {
            // A help topic is looked up the same way as the command word and refused with the same
            // message when unknown.
            const CommandRow *topic = findCommand(operands.first().toStdString());
            if (!topic)
                return refuse(QStringLiteral("未知命令“%1”").arg(operands.first()));
            o.helpTopic = topic->command;
        }
        break;
    // Library keeps all its operands, the subcommand first, and checks them itself.
    case Command::Library: o.operands = operands; break;
    case Command::Erase:
    case Command::Rates:
    case Command::Listen:
    case Command::Ports:
    case Command::Version: break;
    }
    return o;
}

} // namespace velmora::cli
