#include "cli/cli_docs.h"

#include "cli/cli_help.h"
#include "cli/cli_table.h"
#include "cli/library_commands.h"
#include "cli/table_text.h"

#include <QStringList>

namespace velmora::cli {

namespace {

QStringList paragraphs(const char *utf8)
{
    return tableText(utf8).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Text on a roff line: backslashes and dashes escaped, no request at the
// start, and the line's break points marked (manualText()).
QString roff(const QString &plain)
{
    QString out;
    for (const QChar c : plain) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\e");
        else if (c == QLatin1Char('-'))
            out += QStringLiteral("\\-");
        else
            out += c;
    }
    if (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('\'')))
        out.prepend(QStringLiteral("\\&"));
    return markBreaks(out);
}

QString bold(const QString &plain)
{
    return QStringLiteral("\\fB") + roff(plain) + QStringLiteral("\\fR");
}

QString italic(const QString &plain)
{
    return QStringLiteral("\\fI") + roff(plain) + QStringLiteral("\\fR");
}

// "--port N" in bold and italics, kept on one line.
QString roffOption(const OptionRow &row)
{
    QString option = bold(QStringLiteral("--") + tableText(row.longName));
    if (row.valueName)
        option += QStringLiteral("\\ ") + italic(tableText(row.valueName));
    return option;
}

QString roffItem(const SynopsisItem &item)
{
    QStringList alternatives;
    if (item.operand)
        alternatives << italic(tableText(item.operand));
    for (const OptionRow *row : item.options)
        alternatives << roffOption(*row);
    QString joined = alternatives.join(QStringLiteral("\\ |\\ "));
    if (item.optional)
        joined = QLatin1Char('[') + joined + QLatin1Char(']');
    if (item.repeatable)
        joined += QStringLiteral("\\&...");
    return joined;
}

QString commandTag(const CommandRow &command)
{
    QString tag = bold(tableText(command.name));
    if (command.operand) {
        const QString operand = italic(tableText(command.operand));
        tag += QLatin1Char(' ')
            + (command.operandOptional ? QLatin1Char('[') + operand + QLatin1Char(']') : operand);
    }
    return tag;
}

void addParagraphs(QString &out, const char *utf8, const QString &request)
{
    for (const QString &paragraph : paragraphs(utf8))
        out += request + QLatin1Char('\n') + roff(paragraph) + QLatin1Char('\n');
}

// Which commands take an option, for its entry under OPTIONS.
QString optionUse(const OptionRow &row)
{
    if (row.anywhere)
        return {};
    QStringList takers;
    QStringList requirers;
    for (const CommandRow &command : commandRows()) {
        if (contains(row.takenBy, command.command))
            takers << tableText(command.name);
        if (contains(row.requiredBy, command.command))
            requirers << tableText(command.name);
    }
    QString use = QStringLiteral("用于 %1。").arg(takers.join(QStringLiteral("、")));
    if (!requirers.isEmpty() && row.alternativeTo)
        use += QStringLiteral("%1 必须给出它或 --%2。")
                   .arg(requirers.join(QStringLiteral("、")),
                       tableText(findOption(*row.alternativeTo).longName));
    else if (!requirers.isEmpty())
        use += QStringLiteral("%1 必须给出。").arg(requirers.join(QStringLiteral("、")));
    return use;
}

// `case` patterns of the completion: "-p|--port".
QString patterns(const OptionRow &row)
{
    QString pattern = QStringLiteral("--") + tableText(row.longName);
    if (row.shortName)
        pattern.prepend(QStringLiteral("-%1|").arg(QLatin1Char(row.shortName)));
    return pattern;
}

QString words(std::span<const char *const> list)
{
    QStringList joined;
    for (const char *word : list)
        joined << tableText(word);
    return joined.join(QLatin1Char(' '));
}

QString commandWords()
{
    QStringList names;
    for (const CommandRow &command : commandRows())
        names << tableText(command.name);
    return names.join(QLatin1Char(' '));
}

QString longOptions(std::optional<Command> command)
{
    QStringList names;
    for (const OptionRow &row : optionRows()) {
        if (!command || takes(row, *command))
            names << QStringLiteral("--") + tableText(row.longName);
    }
    return names.join(QLatin1Char(' '));
}

// What to offer in place of `cur` for a value or an operand of this kind;
// nothing for numbers and free text.
QString completionAction(Completion kind, std::span<const char *const> list)
{
    switch (kind) {
    case Completion::Nothing: return {};
    case Completion::Words:
        return QStringLiteral("mapfile -t COMPREPLY < <(compgen -W '%1' -- \"$cur\")").arg(words(list));
    case Completion::ConfigurationFiles: return QStringLiteral("_velmora_cli_files \"$cur\"");
    case Completion::Devices: return QStringLiteral("_velmora_cli_devices \"$cur\"");
    case Completion::Files:
        return QStringLiteral(
            "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")");
    case Completion::Commands:
        return QStringLiteral("mapfile -t COMPREPLY < <(compgen -W '%1' -- \"$cur\")").arg(commandWords());
    case Completion::LibraryOperands: return QStringLiteral("_velmora_cli_library \"$cur\"");
    case Completion::EntryIds: return QStringLiteral("_velmora_cli_ids \"$cur\"");
    }
    return {};
}

// A command line as lines a shell reads as one (continued with " \\"),
// each short enough for a page shown at 60 columns: the words, a quoted one
// whole, as many to a line as fit.
QStringList exampleLines(const QString &commandLine)
{
    constexpr int kExampleWidth = 46; // 60 columns less the indentation and " \\"
    QStringList words;
    bool quoted = false;
    for (const QChar c : commandLine) {
        if (c == QLatin1Char(' ') && !quoted) {
            words << QString();
            continue;
        }
        if (words.isEmpty())
            words << QString();
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        words.last() += c;
    }
    // An option stays on the line of its value.
    const auto takesValue = [](const QString &word) {
        for (const OptionRow &row : optionRows()) {
            if (row.valueName
                && (word == QStringLiteral("--") + tableText(row.longName)
                    || (row.shortName && word == QStringLiteral("-%1").arg(QLatin1Char(row.shortName)))))
                return true;
        }
        return false;
    };
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        if (takesValue(words[i]))
            words[i] += QLatin1Char(' ') + words.takeAt(i + 1);
    }
    QStringList lines;
    for (const QString &word : words) {
        if (!lines.isEmpty() && displayWidth(lines.last()) + 1 + displayWidth(word) <= kExampleWidth)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines << (lines.isEmpty() ? QString() : QStringLiteral("    ")) + word;
    }
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        lines[i] += QStringLiteral(" \\");
    return lines;
}

} // namespace

QString markBreaks(const QString &line)
{
    // The text as it prints, and where each of its characters starts in
    // the line. An escape that prints a character stands for a letter,
    // which keeps the word around it whole; one that prints nothing (a font,
    // \& or a break point given already) stands for nothing.
    QString text;
    std::vector<qsizetype> starts;
    for (qsizetype i = 0; i < line.size();) {
        const qsizetype start = i;
        if (line[i] != QLatin1Char('\\') || i + 1 >= line.size()) {
            text += line[i++];
            starts.push_back(start);
            continue;
        }
        const QChar kind = line[i + 1];
        i += 2;
        // After \f and \*: a name of one character, (xx or [name].
        const auto skipName = [&] {
            if (i < line.size() && line[i] == QLatin1Char('('))
                i += 3;
            else if (i < line.size() && line[i] == QLatin1Char('['))
                i = line.indexOf(QLatin1Char(']'), i) + 1;
            else
                ++i;
        };
        bool prints = true;
        switch (kind.unicode()) {
        case u'f':
            prints = false;
            skipName();
            break;
        case u'*': skipName(); break;
        case u'(': i += 2; break;
        case u'[': i = line.indexOf(QLatin1Char(']'), i) + 1; break;
        case u'&':
        case u':':
        case u'%':
        case u'c': prints = false; break;
        default: break; // \-, \e, "\ ": one character
        }
        if (i <= start || i > line.size())
            i = line.size(); // an escape cut off at the end of the line
        if (prints) {
            text += QLatin1Char('x');
            starts.push_back(start);
        }
    }
    const std::vector<bool> breaks = lineBreaks(text);
    QString out;
    qsizetype copied = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // troff breaks at spaces by itself.
        if (!breaks[i] || text[qsizetype(i - 1)] == QLatin1Char(' ')
            || text[qsizetype(i)] == QLatin1Char(' '))
            continue;
        out += line.mid(copied, starts[i] - copied) + QStringLiteral("\\:");
        copied = starts[i];
    }
    return out + line.mid(copied);
}

QString manualText(const QString &page, const QString &version)
{
    const auto isText = [](const QString &line) {
        return !line.isEmpty() && !line.startsWith(QLatin1Char('.')) && !line.startsWith(QLatin1Char('\''));
    };
    // A source line per sentence, as roff has it; but troff puts a space
    // where one line ends, which Chinese does not have between sentences.
    // Lines that meet between two Chinese characters are joined.
    QStringList lines;
    for (QString line : page.split(QLatin1Char('\n'))) {
        line.replace(QStringLiteral("@VERSION@"), version);
        if (isText(line) && !lines.isEmpty() && isText(lines.last()) && isChineseText(lines.last().back())
            && isChineseText(line.front()))
            lines.last() += line;
        else
            lines << line;
    }
    for (QString &line : lines) {
        if (isText(line))
            line = markBreaks(line);
    }
    return lines.join(QLatin1Char('\n'));
}

QString manualPage(const QString &version)
{
    // Filled on the left: Chinese lines have few spaces to stretch.
    // No hyphenation: a hyphen inside an option or a path would read as
    // part of it (.YS restores the mode from the register HY).
    QString out = QStringLiteral(".\\\" -*- coding: UTF-8 -*-\n"
                                 ".\\\" Made by the build from velmora-cli's option table; do not edit.\n"
                                 ".TH VELMORA\\-CLI 1 \"\" \"velmora %1\" \"用户命令\"\n"
                                 ".nr HY 0\n"
                                 ".nh\n"
                                 ".ad l\n"
                                 ".SH 名称\n"
                                 "velmora\\-cli \\- 从命令行配置家庭影院控制器\n"
                                 ".SH 用法\n")
                      .arg(version);
    for (const CommandRow &command : commandRows()) {
        QStringList items;
        for (const SynopsisItem &item : synopsis(command))
            items << roffItem(item);
        out += QStringLiteral(".SY velmora\\-cli\n") + bold(tableText(command.name)) + QLatin1Char(' ')
            + items.join(QLatin1Char(' ')) + QStringLiteral("\n.YS\n");
    }

    out += QStringLiteral(".SH 描述\n");
    addParagraphs(out, overviewText(), QStringLiteral(".PP"));
    addParagraphs(out, conventionsText(), QStringLiteral(".PP"));

    out += QStringLiteral(".SH 命令\n");
    for (const CommandRow &command : commandRows()) {
        out += QStringLiteral(".TP\n") + commandTag(command) + QLatin1Char('\n');
        const QStringList list = paragraphs(command.description);
        for (qsizetype i = 0; i < list.size(); ++i)
            out += (i > 0 ? QStringLiteral(".IP\n") : QString()) + roff(list[i]) + QLatin1Char('\n');
    }

    out += QStringLiteral(".SH 选项\n");
    for (const OptionRow &row : optionRows()) {
        out += QStringLiteral(".TP\n");
        if (row.shortName)
            out += bold(QStringLiteral("-%1").arg(QLatin1Char(row.shortName))) + QStringLiteral(", ");
        out += roffOption(row) + QLatin1Char('\n');
        out += roff(tableText(row.help) + QStringLiteral("。") + optionUse(row)) + QLatin1Char('\n');
    }

    out += QStringLiteral(".SH 端口号\n");
    addParagraphs(out, portNumbersText(), QStringLiteral(".PP"));

    out += QStringLiteral(".SH 退出状态\n");
    for (const ExitStatusRow &row : exitStatusRows())
        out += QStringLiteral(".TP\n.B %1\n").arg(row.code) + roff(tableText(row.meaning))
            + QLatin1Char('\n');

    out += QStringLiteral(".SH 示例\n");
    for (const ExampleRow &row : exampleRows()) {
        out += QStringLiteral(".PP\n") + roff(tableText(row.what)) + QLatin1Char('\n');
        out += QStringLiteral(".RS 2\n.nf\n");
        for (const QString &line : exampleLines(tableText(row.commandLine)))
            out += roff(line) + QLatin1Char('\n');
        out += QStringLiteral(".fi\n.RE\n");
    }

    out += QStringLiteral(".SH 参见\n.BR velmora (1),\n.BR velmora\\-sim (1)\n");
    return out;
}

QString bashCompletion()
{
    QString valueOptions;
    QString valueCases;
    for (const OptionRow &row : optionRows()) {
        if (!row.valueName)
            continue;
        valueOptions += (valueOptions.isEmpty() ? QString() : QStringLiteral("|")) + patterns(row);
        // A port's number: the ones that reach a port now, from the program.
        const QString action = row.id == OptionId::Port ? QStringLiteral("_velmora_cli_ports \"$cur\"")
                                                        : completionAction(row.completion, row.words);
        valueCases += QStringLiteral("            %1) %2return ;;\n")
                          .arg(patterns(row), action.isEmpty() ? QString() : action + QStringLiteral("; "));
    }
    QString optionCases;
    QString operandCases;
    for (const CommandRow &command : commandRows()) {
        optionCases += QStringLiteral("                %1) options='%2' ;;\n")
                           .arg(tableText(command.name), longOptions(command.command));
        // The library's operands go on past the first: its subcommand, then ids or files.
        if (command.operand && command.operandCompletion != Completion::Nothing)
            operandCases += QStringLiteral("            %1) %2%3 ;;\n")
                                .arg(tableText(command.name),
                                    command.operandCompletion == Completion::LibraryOperands
                                        ? QString()
                                        : QStringLiteral("((operands == 0)) && "),
                                    completionAction(command.operandCompletion, {}));
    }

    return QStringLiteral(R"BASH(# bash completion for velmora-cli. Made by the build from velmora-cli's
# option table: change the table, not this file.

# Configuration files, and folders to look for them in.
_velmora_cli_files()
{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$1"; compgen -f -X '!*.mbqdx' -- "$1"; compgen -f -X '!*.qdx' -- "$1")
}

# Serial devices: the usual ones when nothing is typed yet, else any file.
_velmora_cli_devices()
{
    compopt -o filenames 2>/dev/null
    if [[ -z $1 ]]; then
        mapfile -t COMPREPLY < <(compgen -G '/dev/serial/by-id/*'; compgen -G '/dev/ttyUSB*'
            compgen -G '/dev/ttyACM*'; compgen -G '/dev/cu.*')
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$1")
    fi
}

# The port numbers that reach a port now: the first column of the program's
# own list, without the ports that no number reaches (0).
_velmora_cli_ports()
{
    local numbers
    numbers=$("${COMP_WORDS[0]}" ports --format tsv 2>/dev/null | while IFS=$'\t' read -r number _; do
        [[ $number == [1-9]* ]] && printf '%s\n' "$number"
    done)
    mapfile -t COMPREPLY < <(compgen -W "$numbers" -- "$1")
}

# The ids of the library's entries, from the program, in the library that
# --library names on this line.
_velmora_cli_ids()
{
    local -i i
    local -a place=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} == --library ]]; then
            [[ ${COMP_WORDS[i + 1]} == = ]] && i+=1
            place=(--library "${COMP_WORDS[i + 1]}")
        fi
    done
    mapfile -t COMPREPLY < <(compgen -W "$("${COMP_WORDS[0]}" library ids "${place[@]}" 2>/dev/null)" -- "$1")
}

# library: its subcommand, then what the subcommand takes.
_velmora_cli_library()
{
    if ((operands == 0)); then
        mapfile -t COMPREPLY < <(compgen -W '%7' -- "$1")
        return
    fi
    case $subcommand in
        show|export) _velmora_cli_ids "$1" ;;
        apply) if ((operands == 1)); then _velmora_cli_ids "$1"; else _velmora_cli_files "$1"; fi ;;
        save) _velmora_cli_files "$1" ;;
        import|check) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- "$1") ;;
    esac
}

_velmora_cli()
{
    COMPREPLY=()
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits --option=value at the '=' (COMP_WORDBREAKS).
    if [[ $cur == = ]]; then
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    # The command word and the operands after it, skipping the options'
    # values; after -- nothing is an option.
    local command= subcommand= word
    local -i i operands=0 options_end=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((options_end)) || [[ $word != -* || $word == - ]]; then
            if [[ -z $command ]]; then
                command=$word
            else
                ((operands == 0)) && subcommand=$word
                operands+=1
            fi
            continue
        fi
        case $word in
            --) options_end=1 ;;
            %1)
                [[ ${COMP_WORDS[i + 1]} == = ]] && i+=1
                i+=1 ;;
            *) [[ ${COMP_WORDS[i + 1]} == = ]] && i+=2 ;;
        esac
    done

    if ((!options_end)); then
        case $prev in
%2        esac
        if [[ $cur == -* ]]; then
            local options
            case $command in
%3                *) options='%4' ;;
            esac
            mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
            return
        fi
    fi
    if [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W '%5' -- "$cur")
    else
        case $command in
%6        esac
    fi
}

complete -F _velmora_cli velmora-cli
)BASH")
        .arg(valueOptions, valueCases, optionCases, longOptions(std::nullopt), commandWords(), operandCases,
            librarySubcommands().join(QLatin1Char(' ')));
}

} // namespace velmora::cli
