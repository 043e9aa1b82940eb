/*
 * Runs `velmora-cli library SUBCOMMAND`: it lists, shows, exports, imports, checks and edits the
 * entries of the device library, and it fills a configuration file from an entry or saves one from
 * it. runLibrary builds one LibraryRun for each invocation. run() checks the operand count against
 * a table and calls the subcommand's method. Reads merge the user's library with the starter set,
 * and the user's entries come first. Every change goes through updateUserLibrary with a change
 * function, after the betweenReadAndWrite hook where one is set. Conflicts with a newer revision
 * are settled by --take or --keep-both.
 */
#include "cli/library_commands.h"

#include "cli/console.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "config/profile.h"
#include "config/settings_folder.h"
#include "library/library_apply.h"
#include "library/library_check.h"
#include "library/library_folder.h"
#include "library/library_import.h"
#include "library/library_merge.h"
#include "library/library_search.h"
#include "library/library_store.h"
#include "library/library_trust.h"
#include "model/command_notation.h"
#include "model/command_notation_text.h"
#include "model/device_ports.h"
#include "model/gbk_text.h"
#include "texts/failure_texts.h"
#include "texts/library_texts.h"

#include <QDate>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

namespace velmora::cli {

namespace {

// A library file's texts reach the terminal as text: a control character
// (an escape sequence, say, that would move the cursor or retitle the
// window) is shown as its code instead. Line breaks and tabs stay.
QString terminalText(const QString &text)
{
    // Example: ESC (0x1B) shows as "\x1B", BEL as "\x07" and the C1 code 0x85 as "\x85"; other
    // characters, CJK among them, pass through unchanged.
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\n' && u != '\t') || (u >= 0x7F && u < 0xA0))
            shown += QStringLiteral("\\x")
                + QString::number(int(u), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// The subcommands a user types, in the order help lists them ("ids"
// serves the shell's completion and is not listed).
const QStringList kSubcommandNames { QStringLiteral("list"), QStringLiteral("show"), QStringLiteral("export"),
    QStringLiteral("import"), QStringLiteral("apply"), QStringLiteral("save"), QStringLiteral("delete"),
    QStringLiteral("rename"), QStringLiteral("copy"), QStringLiteral("check") };
// The last name is joined with " 或 " and the rest with "、": "list、show、…、copy 或 check".
const QString kSubcommands = kSubcommandNames.mid(0, kSubcommandNames.size() - 1).join(QStringLiteral("、"))
    + QStringLiteral(" 或 ") + kSubcommandNames.last();

// "  无效（2026-12-13 标记）" after a command whose last mark says it does
// not work; empty otherwise.
QString failedNote(const DeviceEntry &entry, const CommandSlot &slot)
{
    // Only a Failed level gives a note; every other trust level leaves the line as it is.
    const Trust trust = commandTrust(entry, slot);
    if (trust.level != Trust::Level::Failed)
        return {};
    return QStringLiteral("  无效（%1 标记）").arg(trust.lastDate);
}

// Holds one invocation's options and console. The subcommand methods share m_operands, which is
// the operands after the subcommand word, and m_takenSlots, which conflictPicks fills.
class LibraryRun {
public:
    LibraryRun(const CliOptions &options, const CliContext &context, Console &console)
        : m_options(options)
        , m_context(context)
        , m_console(console)
    {
    }

    int run();

private:
    // Gives back kBadInput, so a caller can report and exit in one `return error(...)`.
    int error(const QString &message)
    {
        m_console.err(QStringLiteral("velmora-cli: ") + terminalText(message) + QLatin1Char('\n'));
        return kBadInput;
    }
    // For malformed invocations: the error and then a pointer to the library help.
    int usage(const QString &message)
    {
        error(message);
        m_console.err(QStringLiteral("用法见 velmora-cli help library\n"));
        return kBadInput;
    }
    // Every line goes through terminalText, because entries come from files the user may not have
    // written.
    void out(const QString &line) { m_console.out(terminalText(line) + QLatin1Char('\n')); }

    std::filesystem::path libraryFile() const;
    // The user's library; reports and gives nothing when it cannot be read.
    std::optional<LibraryContent> userLibrary();
    // An entry of the user's library, else of the starter set.
    std::optional<DeviceEntry> entry(const QString &id);
    std::optional<Configuration> configuration(const QString &file);

    int list();
    void tellNoHits(const LibrarySearch &search, const QString &text, std::optional<DeviceGroup> group,
        const std::function<QString(std::size_t)> &line);
    int show();
    int exportEntries();
    int import();
    int apply();
    int save();
    int remove();
    int rename();
    int copy();

    // The user's own entry with the id of the first operand, as the user's
    // library holds it now, for a change: a starter entry is refused with
    // the reason (it is read-only), as is a library that does not read.
    std::optional<DeviceEntry> ownEntry();
    // --yes, or a terminal's user answering yes; otherwise says how to go on.
    bool confirmed(const QString &question, const QString &refused);
    // Writes a replacement of the user's entry and says what failed.
    bool replace(std::optional<DeviceEntry> base, std::optional<DeviceEntry> next);
    // The line settings --rate, --data-bits, --parity and --stop-bits give
    // over `line`.
    LineSettings givenLine(LineSettings line) const;
    bool lineGiven() const;
    int check();
    int ids();
    // After a save or import refused as a conflict: lists it command by
    // command, and resolves it as --take or --keep-both say.
    int conflict(
        const LibrarySaveError &refused, const DeviceEntry &yours, const std::optional<DeviceEntry> &base);
    // --take as picks; reports and gives nothing when a value is no pick.
    std::optional<ConflictPicks> conflictPicks();
    // The entry that resolves a conflict as --take or --keep-both say;
    // reports and gives nothing when neither settles it.
    std::optional<DeviceEntry> resolution(const EntryConflict &conflict, const ConflictPicks &given);

    const CliOptions &m_options;
    const CliContext &m_context;
    Console &m_console;
    QStringList m_operands;
    // Per-command picks, as label and side, kept unresolved until a conflict's group is known.
    std::vector<std::pair<QString, Pick>> m_takenSlots; // --take 指令=…
};

std::filesystem::path LibraryRun::libraryFile() const
{
    // --library overrides everything. Otherwise the context's settings folder is used; without
    // one, the folder is derived from the program's folder, or is the user configuration directory
    // when the program folder is unknown.
    if (!m_options.library.isEmpty())
        return fsPath(m_options.library);
    std::filesystem::path folder = fsPath(m_context.settingsFolder);
    if (m_context.settingsFolder.isEmpty()) {
        const auto program = programFolder();
        folder = program ? settingsDirectory(program.value(), fsPath(userConfigDirectory()))
                         : fsPath(userConfigDirectory());
    }
    return userLibraryFile(folder);
}

std::optional<LibraryContent> LibraryRun::userLibrary()
{
    const std::filesystem::path file = libraryFile();
    std::vector<LibraryError> faults;
    // A library that partly reads still loads. Only a failed load makes the result empty.
    auto loaded = readUserLibrary(file, faults);
    // A folder's broken file hides only its own entries; saves wait until it is mended.
    for (const LibraryError &fault : faults)
        error(QStringLiteral("注意：设备库中的文件无法读取，其中的条目没有列出，保存前须先修好：%1")
                  .arg(libraryErrorText(fault)));
    if (!loaded) {
        error(QStringLiteral("设备库 %1 无法读取：%2")
                  .arg(displayPath(file), libraryErrorText(loaded.reason())));
        return std::nullopt;
    }
    return std::move(loaded).value();
}

std::optional<DeviceEntry> LibraryRun::entry(const QString &id)
{
    // The user's library is searched first, so a user entry hides a starter entry with the same
    // id.
    const auto user = userLibrary();
    if (!user)
        return std::nullopt;
    if (const DeviceEntry *found = user->find(id))
        return *found;
    if (const DeviceEntry *found = starterLibrary().find(id))
        return *found;
    error(QStringLiteral("设备库中没有编号为“%1”的条目（velmora-cli library list 列出全部条目）").arg(id));
    return std::nullopt;
}

std::optional<Configuration> LibraryRun::configuration(const QString &file)
{
    const auto loaded = loadConfiguration(fsPath(file));
    if (!loaded) {
        // A missing file and an unreadable one get different messages. A file that reads but has
        // no configuration section is refused as well.
        if (loaded.reason().kind == FileError::Kind::Missing)
            error(QStringLiteral("找不到配置文件 %1").arg(file));
        else
            error(QStringLiteral("无法读取配置文件 %1：%2").arg(file, fileErrorText(loaded.reason())));
        return std::nullopt;
    }
    if (!loaded.value().recognised) {
        error(QStringLiteral("%1 不是配置文件：其中没有任何配置的小节").arg(file));
        return std::nullopt;
    }
    return loaded.value().values;
}

int LibraryRun::run()
{
    // The first operand picks the subcommand. The others are checked against its Shape.
    if (m_options.operands.isEmpty())
        return usage(QStringLiteral("缺少子命令（%1）").arg(kSubcommands));
    const QString sub = m_options.operands.first();
    m_operands = m_options.operands.mid(1);
    // How many operands each subcommand takes, at least and at most.
    struct Shape {
        const char *name;
        qsizetype least;
        qsizetype most;
        int (LibraryRun::*run)();
    };
    // Upper bound for export, so any number of ids can be given.
    constexpr qsizetype kAny = 1 << 20;
    static constexpr std::array kShapes { Shape { "list", 0, 1, &LibraryRun::list },
        Shape { "show", 1, 1, &LibraryRun::show }, Shape { "export", 1, kAny, &LibraryRun::exportEntries },
        Shape { "import", 1, 1, &LibraryRun::import }, Shape { "apply", 2, 2, &LibraryRun::apply },
        Shape { "save", 1, 1, &LibraryRun::save }, Shape { "delete", 1, 1, &LibraryRun::remove },
        Shape { "rename", 1, 1, &LibraryRun::rename }, Shape { "copy", 1, 1, &LibraryRun::copy },
        Shape { "check", 0, 1, &LibraryRun::check }, Shape { "ids", 0, 0, &LibraryRun::ids } };
    for (const Shape &shape : kShapes) {
        if (sub != QLatin1String(shape.name))
            continue;
        // Example: `library apply X` has one operand against a least of 2 and is refused; `library
        // show a b` has a most of 1 and reports "b", the first operand too many.
        if (m_operands.size() < shape.least)
            return usage(QStringLiteral("library %1 缺少参数").arg(sub));
        if (m_operands.size() > shape.most)
            return usage(QStringLiteral("多余的参数“%1”").arg(m_operands[shape.most]));
        return (this->*shape.run)();
    }
    // A word not in kShapes is unknown. "ids" is in the table although kSubcommands does not list
    // it.
    return usage(QStringLiteral("未知的子命令“%1”（%2）").arg(sub, kSubcommands));
}

int LibraryRun::list()
{
    const auto user = userLibrary();
    if (!user)
        return kBadInput;
    // libraryView puts the user's entries first, userCount of them, so an index below `own` marks
    // the user's own entry ("我的").
    const LibraryView view = libraryView(*user, starterLibrary());
    const std::vector<const DeviceEntry *> &entries = view.entries;
    const std::size_t own = view.userCount;
    LibrarySearch search(entries);
    const std::optional<DeviceGroup> group
        = m_options.group ? std::optional(kDeviceGroups[std::size_t(*m_options.group)]) : std::nullopt;
    const auto line = [&](std::size_t i) {
        const DeviceEntry &entry = *entries[i];
        return (i < own ? QStringLiteral("我的  ") : QStringLiteral("内置  ")) + entrySummary(entry)
            + QStringLiteral("  ") + trustText(entryTrust(entry));
    };
    // With no operand, value(0) is an empty string, and the search is run with it.
    const QString text = m_operands.value(0);
    const std::vector<std::size_t> &hits = search.find(text, group);
    // The list in one write: a write and flush per line cost more than the
    // lines themselves in a large library.
    QString listed;
    for (std::size_t i : hits) {
        listed += terminalText(line(i));
        listed += QLatin1Char('\n');
    }
    // Nothing is written to standard output when there are no hits, so the output stays empty for
    // a script.
    if (!listed.isEmpty())
        m_console.out(listed);
    if (hits.empty())
        tellNoHits(search, text, group, line);
    return kSuccess;
}

// Said on the error output, so that the standard output holds entries only.
void LibraryRun::tellNoHits(const LibrarySearch &search, const QString &text,
    std::optional<DeviceGroup> group, const std::function<QString(std::size_t)> &line)
{
    const QString where = group ? QStringLiteral("的%1分组中").arg(groupCaption(*group)) : QString();
    // An empty or blank search text means the library, or the group, has no entries at all.
    // Otherwise the nearest entries are offered.
    if (text.trimmed().isEmpty()) {
        m_console.err(QStringLiteral("设备库%1没有条目。\n").arg(where));
        return;
    }
    const std::vector<std::size_t> near = search.nearest(text, group);
    m_console.err(terminalText(QStringLiteral("设备库%1没有与“%2”相符的条目").arg(where, text))
        + (near.empty() ? QStringLiteral("，也没有相近的。\n") : QStringLiteral("。最接近的：\n")));
    for (std::size_t i : near)
        m_console.err(terminalText(QStringLiteral("  ") + line(i)) + QLatin1Char('\n'));
}

int LibraryRun::show()
{
    // The id may name a user entry or a starter entry, as entry() looks them up.
    const auto found = entry(m_operands.first());
    if (!found)
        return kBadInput;
    const DeviceEntry &entry = *found;
    out(entrySummary(entry));
    for (const QString &warning : modelFormWarnings(entry))
        out(QStringLiteral("注意：") + warning);
    out(QStringLiteral("修订 %1%2%3")
            .arg(entry.revision)
            .arg(entry.date.isEmpty() ? QString() : QStringLiteral("  ") + entry.date,
                entry.author.isEmpty() ? QString() : QStringLiteral("  ") + entry.author));
    out(QStringLiteral("线路 ") + lineSettingsText(entry.line));
    for (LineWarning warning : lineWarnings(entry.line))
        out(QStringLiteral("注意：") + lineWarningText(warning, entry.line));
    out(QStringLiteral("可信度 ") + trustText(entryTrust(entry)));
    out(QStringLiteral("指令："));
    for (const EntryCommand &command : entry.commands) {
        const CommandTextInspection inspection = inspectCommandText(toGbkString(command.hex));
        // Each command line has the slot key, the stored hex, the bytes in named control notation
        // and the slot's trust, then the manual notation and the note when present.
        QString line = QStringLiteral("  %1  %2  %3  %4")
                           .arg(slotKey(*command.slot), command.hex,
                               fromAscii(formatNotation(inspection.bytes, ControlStyle::Named)),
                               trustText(commandTrust(entry, *command.slot)));
        if (!command.notation.isEmpty())
            line += QStringLiteral("  手册写法 ") + command.notation;
        if (!command.note.isEmpty())
            line += QStringLiteral("  ") + command.note;
        out(line);
    }
    if (!entry.sources.empty())
        out(QStringLiteral("来源："));
    for (const EntrySource &source : entry.sources)
        out(QStringLiteral("  ") + source.title
            + (source.address.isEmpty() ? QString() : QStringLiteral("  ") + source.address));
    if (!entry.notes.isEmpty())
        out(QStringLiteral("说明："));
    for (const QString &note : entry.notes)
        out(QStringLiteral("  ") + note);
    if (!entry.log.empty())
        out(QStringLiteral("验证记录："));
    for (const VerificationMark &mark : entry.log) {
        QStringList parts { mark.date, mark.command, markResultText(mark.result), mark.model, mark.port };
        if (!mark.hex.isEmpty())
            parts << QStringLiteral("试发 ") + mark.hex;
        if (!mark.reply.isEmpty())
            parts << QStringLiteral("回复 ") + mark.reply;
        // Empty fields are dropped, so a mark without a model or port leaves no double separators.
        parts.removeAll(QString());
        out(QStringLiteral("  ") + parts.join(QStringLiteral("  ")));
    }
    // unknownKeys works on library content, so the one entry is wrapped in a content of its own.
    LibraryContent one;
    one.entries.push_back(entry);
    for (const UnknownKey &key : unknownKeys(one))
        out(QStringLiteral("本程序不认识的项（保留）：") + key.path);
    return kSuccess;
}

int LibraryRun::exportEntries()
{
    // Checked before the library is read: nothing is done without a target.
    if (m_options.output.isEmpty())
        return usage(QStringLiteral("library export 缺少选项 --output"));
    const auto user = userLibrary();
    if (!user)
        return kBadInput;
    QStringList missing;
    // The user's library is searched before the starter set. If any id is missing, the whole
    // export is refused.
    const LibraryContent chosen = chooseEntries({ &*user, &starterLibrary() }, m_operands, missing);
    if (!missing.isEmpty())
        return error(
            QStringLiteral("设备库中没有编号为 %1 的条目，没有导出").arg(missing.join(QStringLiteral("、"))));
    if (const auto written = writeLibraryFile(fsPath(m_options.output), chosen); !written)
        return error(
            QStringLiteral("无法写入 %1：%2").arg(m_options.output, fileErrorText(written.reason())));
    out(QStringLiteral("已把 %1 个条目写入 %2").arg(chosen.entries.size()).arg(m_options.output));
    return kSuccess;
}

int LibraryRun::import()
{
    const QString file = m_operands.first();
    // The incoming file is read before the user's library, so a file that will not read is
    // reported and the library is left untouched.
    const auto incoming = readLibraryFile(fsPath(file));
    if (!incoming)
        return error(QStringLiteral("%1 不能导入：%2").arg(file, libraryErrorText(incoming.reason())));
    const auto user = userLibrary();
    if (!user)
        return kBadInput;
    const std::vector<ImportStep> plan = planImport(*user, incoming.value());
    QStringList replaced;
    bool changes = false;
    std::vector<EntryConflict> conflicts;
    for (const ImportStep &step : plan) {
        // Conflicts are listed here but resolved only after the whole plan has been shown.
        if (step.kind == ImportStep::Kind::Conflict) {
            // The base of a file's entry is known by its number only.
            conflicts.push_back(describeConflict(step.present, step.incoming, std::nullopt));
            out(importStepLines(step).value(0));
            for (const QString &line : conflictLines(conflicts.back()))
                out(line);
            continue;
        }
        for (const QString &line : importStepLines(step))
            out(line);
        // Differing entries are collected for importChange, which replaces them. New and differing
        // entries both count as changes.
        if (step.kind == ImportStep::Kind::Differs)
            replaced << step.incoming.id;
        changes = changes || step.kind == ImportStep::Kind::New || step.kind == ImportStep::Kind::Differs;
    }
    // --take is parsed after the listing, so a bad value is reported after the user has seen what
    // conflicts.
    const auto picks = conflictPicks();
    if (!picks)
        return kBadInput;
    std::vector<LibraryChange> resolutions;
    for (const EntryConflict &conflict : conflicts) {
        const auto resolved = resolution(conflict, *picks);
        if (!resolved)
            return kBadInput;
        resolutions.push_back(resolvedChange(*resolved, conflict.theirs));
    }
    // Without --yes the run only previews and still exits with success. Nothing is written.
    if (!changes && resolutions.empty()) {
        out(QStringLiteral("设备库没有需要改动的地方"));
        return kSuccess;
    }
    if (!m_options.yes) {
        out(QStringLiteral("设备库未改动；确认以上变化后加 --yes 导入"));
        return kSuccess;
    }
    // The import's own change runs after the conflict resolutions. Inside the update the first
    // change that refuses stops the rest and is returned as the save's error.
    resolutions.push_back(importChange(plan, replaced));
    const auto saved = updateUserLibrary(libraryFile(), [&](LibraryContent &content) {
        for (const LibraryChange &change : resolutions) {
            if (auto refused = change(content))
                return refused;
        }
        return std::optional<LibrarySaveError>();
    });
    if (!saved)
        return error(librarySaveErrorText(saved.reason()));
    out(QStringLiteral("已导入到 %1").arg(displayPath(libraryFile())));
    return kSuccess;
}

int LibraryRun::apply()
{
    const auto found = entry(m_operands[0]);
    if (!found)
        return kBadInput;
    const QString file = m_operands[1];
    const auto values = configuration(file);
    if (!values)
        return kBadInput;
    // planApply compares the entry's commands with the file's commands: `changes` holds the slots
    // to fill, and `overwrites` holds those already filled with different bytes.
    const ApplyPlan plan = planApply(*found, values->commands);
    for (LineWarning warning : plan.warnings)
        m_console.err(QStringLiteral("velmora-cli: 注意：") + lineWarningText(warning, found->line)
            + QLatin1Char('\n'));
    // Replacing commands that differ needs --yes. Without it each overwrite is listed as before →
    // after, and the file is not touched.
    if (!plan.overwrites.empty() && !m_options.yes) {
        error(QStringLiteral("%1 中以下位置已有不同的指令，没有改动文件；确要替换请加 --yes：").arg(file));
        for (const SlotChange &change : plan.overwrites)
            m_console.err(QStringLiteral("  %1：%2 → %3%4\n")
                              .arg(slotCaption(*change.slot), fromGbk(change.before), fromGbk(change.after),
                                  failedNote(*found, *change.slot)));
        return kBadInput;
    }
    // A command the last test send found not working is not filled in unasked.
    QStringList failed;
    for (const SlotChange &change : plan.changes) {
        const Trust trust = commandTrust(*found, *change.slot);
        if (trust.level == Trust::Level::Failed)
            failed << QStringLiteral("%1（%2 标记为无效）").arg(slotKey(*change.slot), trust.lastDate);
    }
    if (!failed.isEmpty() && !m_options.yes)
        return error(QStringLiteral("条目 %1 的 %2 经试发验证无效，没有改动文件；确要填入请加 --yes")
                         .arg(found->id, failed.join(QStringLiteral("、"))));
    // Called between the read and the write, where the context sets it, so the lock and
    // changed-slot checks below can be exercised.
    if (m_context.betweenReadAndWrite)
        m_context.betweenReadAndWrite();
    // Only the changed entries are written: every other byte of the file stays.
    if (const auto written = writeApplyPlan(fsPath(file), plan); !written) {
        const ApplyWriteError &why = written.reason();
        switch (why.kind) {
        case ApplyWriteError::Kind::Locked:
            return error(
                QStringLiteral("配置文件 %1 正被另一个 velmora-cli 改动，没有改动它；请稍后再试").arg(file));
        // The planned change for the slot gives the value as read, and why.now gives the value
        // found in the file at write time.
        case ApplyWriteError::Kind::SlotChanged: {
            const auto planned = std::find_if(plan.changes.begin(), plan.changes.end(),
                [&](const SlotChange &change) { return change.slot == why.slot; });
            return error(QStringLiteral("%1 的%2在读取后已被改动（读取时为“%3”，现为“%4”），没有改动文件；"
                                        "请重新执行以查看新的差异")
                             .arg(file, slotCaption(*why.slot), fromGbk(planned->before), fromGbk(why.now)));
        }
        case ApplyWriteError::Kind::WriteFailed:
            return error(QStringLiteral("无法写入配置文件 %1：%2").arg(file, fileErrorText(why.file)));
        }
    }
    for (const SlotChange &change : plan.changes)
        out(QStringLiteral("%1：%2%3")
                .arg(slotCaption(*change.slot), fromGbk(change.after), failedNote(*found, *change.slot)));
    // Example: an entry with 8 commands and 3 changes reports 3 filled and 5 unchanged.
    out(QStringLiteral("已填入 %1 个位置，%2 个原样不变")
            .arg(plan.changes.size())
            .arg(found->commands.size() - plan.changes.size()));
    // Extension entries have no port, so there is no baud note. Otherwise a rate the port supports
    // is named; one it does not is reported as impossible.
    if (found->group != DeviceGroup::Extension) {
        const QString port = groupCaption(found->group);
        if (plan.rateIndex)
            out(QStringLiteral("%1端口的波特率应为 %2（配置文件不保存它；可用 velmora-cli rates 设置）")
                    .arg(port, QLatin1String(kPortRateNames[std::size_t(*plan.rateIndex)])));
        else
            out(QStringLiteral("%1要求波特率 %2，设备端口不能设为此值").arg(port).arg(found->line.baud));
    }
    return kSuccess;
}

int LibraryRun::save()
{
    // --group picks which of the configuration's command groups is captured.
    if (!m_options.group)
        return usage(QStringLiteral("library save 缺少选项 --group"));
    const QString file = m_operands.first();
    const auto values = configuration(file);
    if (!values)
        return kBadInput;
    const DeviceGroup group = kDeviceGroups[std::size_t(*m_options.group)];
    EntryIdentity identity;
    identity.maker = m_options.maker;
    identity.models = m_options.models;
    identity.date = QDate::currentDate().toString(Qt::ISODate);
    const auto user = userLibrary();
    if (!user)
        return kBadInput;
    GroupCapture captured;
    // The user's entry as read now: the save refuses if it is another by
    // the time the library is locked.
    std::optional<DeviceEntry> base;
    // Without --id a new entry is made, and it needs --maker and --model. With --id the next
    // revision of that entry is made.
    if (m_options.id.isEmpty()) {
        if (m_options.maker.isEmpty() || m_options.models.isEmpty())
            return usage(QStringLiteral("library save 缺少选项 --maker 或 --model"));
        // Starts from LineSettings' defaults, with each given option replacing one field.
        identity.line = givenLine(LineSettings {});
        if (!lineGiven())
            out(QStringLiteral("未给出线路设置，按 %1 存入（设备要求其他设置时用 --rate、--data-bits、"
                               "--parity、--stop-bits 给出）")
                    .arg(lineSettingsText(identity.line)));
        captured = entryFromGroup(values->commands, group, identity);
    } else {
        // Only a user entry becomes the base. A starter entry is found for its fields, but the
        // save then has no base.
        const DeviceEntry *present = user->find(m_options.id);
        if (present != nullptr)
            base = *present;
        else
            present = starterLibrary().find(m_options.id);
        if (present == nullptr)
            return error(
                QStringLiteral("设备库中没有编号为“%1”的条目（velmora-cli library list 列出全部条目）")
                    .arg(m_options.id));
        if (present->group != group)
            return error(QStringLiteral("条目 %1 属于%2，不是%3")
                             .arg(present->id, groupCaption(present->group), groupCaption(group)));
        // What is not given again stays as the entry had it.
        identity.maker = m_options.maker.isEmpty() ? present->maker : m_options.maker;
        identity.models = m_options.models.isEmpty() ? present->models : m_options.models;
        identity.protocol = present->protocol;
        identity.author = present->author;
        identity.notes = present->notes;
        // A new revision keeps the line the device was found to need.
        identity.line = givenLine(present->line);
        captured = revisionFromGroup(values->commands, *present, identity);
        // The file's commands were taken from an older revision: saving them
        // as the next one would undo a colleague's revision unseen.
        if (m_options.base && *m_options.base > present->revision)
            return error(QStringLiteral("条目 %1 还没有修订 %2（现为修订 %3）")
                             .arg(present->id)
                             .arg(*m_options.base)
                             .arg(present->revision));
        if (m_options.base && *m_options.base < present->revision) {
            LibrarySaveError changed;
            changed.theirs = *present;
            // The library keeps no older revision: the base is known by its number only.
            return conflict(changed, captured.entry, std::nullopt);
        }
    }
    // Slots whose text is not a command that can be written are reported, and the rest are still
    // saved.
    for (const CommandSlot *slot : captured.skipped)
        error(QStringLiteral("注意：%1 的内容不是可写入的指令，没有存入").arg(slotCaption(*slot)));
    if (captured.entry.commands.empty())
        return error(QStringLiteral("%1 的%2中没有指令，没有存入").arg(file, groupCaption(group)));
    if (m_context.betweenReadAndWrite)
        m_context.betweenReadAndWrite();
    // putRevision refuses if the library's entry is no longer `base`. A refusal that carries
    // `theirs` goes to conflict resolution; any other refusal is reported as an error.
    const auto saved = updateUserLibrary(libraryFile(), putRevision(captured.entry, base));
    if (!saved && saved.reason().theirs)
        return conflict(saved.reason(), captured.entry, base);
    if (!saved)
        return error(librarySaveErrorText(saved.reason()));
    out(QStringLiteral("已存入条目 %1（修订 %2，%3 条指令，线路 %4）")
            .arg(captured.entry.id)
            .arg(captured.entry.revision)
            .arg(captured.entry.commands.size())
            .arg(lineSettingsText(captured.entry.line)));
    for (LineWarning warning : lineWarnings(captured.entry.line))
        out(QStringLiteral("注意：") + lineWarningText(warning, captured.entry.line));
    return kSuccess;
}

LineSettings LibraryRun::givenLine(LineSettings line) const
{
    // Each option given replaces its own field. Fields not given keep the value from `line`, which
    // is the defaults or the present entry's line.
    if (m_options.rate)
        line.baud = *m_options.rate;
    if (m_options.dataBits)
        line.dataBits = *m_options.dataBits;
    if (m_options.parity)
        line.parity = Parity(*m_options.parity);
    if (m_options.stopBitHalves)
        line.stopBitHalves = *m_options.stopBitHalves;
    return line;
}

bool LibraryRun::lineGiven() const
{
    return m_options.rate || m_options.dataBits || m_options.parity || m_options.stopBitHalves;
}

std::optional<DeviceEntry> LibraryRun::ownEntry()
{
    const auto user = userLibrary();
    if (!user)
        return std::nullopt;
    const QString id = m_operands.first();
    // Only entries from the user's library can be changed. A starter id gets the read-only message
    // with a hint to copy it.
    if (const DeviceEntry *found = user->find(id))
        return *found;
    if (starterLibrary().find(id) != nullptr)
        error(QStringLiteral("条目 %1 是随程序提供的内置条目，只读，不能删除或改名；"
                             "可用 velmora-cli library copy %1 复制为自己的条目")
                  .arg(id));
    else
        error(
            QStringLiteral("设备库中没有编号为“%1”的条目（velmora-cli library list 列出全部条目）").arg(id));
    return std::nullopt;
}

bool LibraryRun::confirmed(const QString &question, const QString &refused)
{
    if (m_options.yes)
        return true;
    // "[y/N]" shows that the default is no: an empty answer or any other word refuses.
    const std::optional<QString> answer = m_console.ask(question + QStringLiteral("[y/N] "));
    // No answer means there is no terminal to ask, so the refusal points to --yes.
    if (!answer) {
        error(refused + QStringLiteral("；确认后加 --yes"));
        return false;
    }
    // Lower-casing accepts "Y" and "YES" as well.
    const QString word = answer->toLower();
    if (word == QStringLiteral("y") || word == QStringLiteral("yes") || word == QStringLiteral("是"))
        return true;
    error(refused);
    return false;
}

bool LibraryRun::replace(std::optional<DeviceEntry> base, std::optional<DeviceEntry> next)
{
    if (m_context.betweenReadAndWrite)
        m_context.betweenReadAndWrite();
    // An empty base adds a new entry (copy); an empty next removes the entry (delete). Otherwise
    // `next` replaces `base` if the library still holds it.
    const auto saved = updateUserLibrary(libraryFile(), replaceEntry(std::move(base), std::move(next)));
    if (!saved) {
        error(librarySaveErrorText(saved.reason()));
        return false;
    }
    return true;
}

int LibraryRun::remove()
{
    const QString id = m_operands.first();
    const auto present = ownEntry();
    if (!present)
        return kBadInput;
    out(QStringLiteral("删除：") + entrySummary(*present) + QStringLiteral("  ")
        + trustText(entryTrust(*present)));
    // Deleting a user entry that hides a starter entry with the same id makes the starter entry
    // visible again.
    if (starterLibrary().find(id) != nullptr)
        out(QStringLiteral("删除后显示同编号的内置条目"));
    if (!confirmed(QStringLiteral("删除条目 %1？").arg(id), QStringLiteral("条目 %1 没有删除").arg(id)))
        return kBadInput;
    if (!replace(present, std::nullopt))
        return kBadInput;
    out(QStringLiteral("已删除条目 %1").arg(id));
    return kSuccess;
}

int LibraryRun::rename()
{
    // At least one of --maker, --model and --id must be given, or there is nothing to rename.
    if (m_options.maker.isEmpty() && m_options.models.isEmpty() && m_options.id.isEmpty())
        return usage(QStringLiteral("library rename 缺少选项 --maker、--model 或 --id"));
    const QString id = m_operands.first();
    const auto present = ownEntry();
    if (!present)
        return kBadInput;
    DeviceEntry next = *present;
    if (!m_options.maker.isEmpty())
        next.maker = m_options.maker.trimmed();
    if (!m_options.models.isEmpty())
        next.models = m_options.models;
    if (!m_options.id.isEmpty())
        next.id = m_options.id.trimmed();
    // Trimmed values that end up empty are refused.
    if (next.id.isEmpty() || next.maker.isEmpty())
        return usage(QStringLiteral("编号和厂家不能为空"));
    // A new id that collides with a starter entry is refused, because the user entry would hide
    // it.
    if (next.id != id && starterLibrary().find(next.id) != nullptr)
        return error(QStringLiteral("编号“%1”是内置条目的编号，请换一个编号").arg(next.id));
    // An unchanged rename writes nothing and keeps the revision.
    if (next.maker == present->maker && next.models == present->models && next.id == id) {
        out(QStringLiteral("条目 %1 没有变化").arg(id));
        return kSuccess;
    }
    // Another name is a change a colleague's copy must take on import.
    ++next.revision;
    next.date = QDate::currentDate().toString(Qt::ISODate);
    out(QStringLiteral("改名：%1").arg(entrySummary(*present)));
    out(QStringLiteral("  为：%1").arg(entrySummary(next)));
    if (!confirmed(QStringLiteral("改名条目 %1？").arg(id), QStringLiteral("条目 %1 没有改名").arg(id)))
        return kBadInput;
    if (!replace(present, next))
        return kBadInput;
    out(QStringLiteral("已改名条目 %1（修订 %2）").arg(next.id).arg(next.revision));
    return kSuccess;
}

int LibraryRun::copy()
{
    // The source may be a starter entry, which is how a read-only entry becomes one the user can
    // change.
    const auto source = entry(m_operands.first());
    if (!source)
        return kBadInput;
    const auto user = userLibrary();
    if (!user)
        return kBadInput;
    DeviceEntry copied = *source;
    // A copy is often the start of a neighbouring model's entry.
    if (!m_options.maker.trimmed().isEmpty())
        copied.maker = m_options.maker.trimmed();
    if (!m_options.models.isEmpty())
        copied.models = m_options.models;
    // Without --id, the id is made from the maker and the first model; with no model, value(0)
    // gives an empty string.
    copied.id
        = m_options.id.isEmpty() ? newEntryId(copied.maker, copied.models.value(0)) : m_options.id.trimmed();
    if (copied.id.isEmpty())
        return usage(QStringLiteral("编号不能为空"));
    // The new id must be free in both libraries.
    if (user->find(copied.id) != nullptr || starterLibrary().find(copied.id) != nullptr)
        return error(QStringLiteral("设备库中已有编号为“%1”的条目，请换一个编号").arg(copied.id));
    // A copy starts its own history: revision 1, with no base.
    copied.revision = 1;
    copied.base.reset();
    copied.date = QDate::currentDate().toString(Qt::ISODate);
    out(QStringLiteral("复制：%1").arg(entrySummary(*source)));
    out(QStringLiteral("  为：%1").arg(entrySummary(copied)));
    if (!confirmed(QStringLiteral("复制条目 %1？").arg(source->id),
            QStringLiteral("条目 %1 没有复制").arg(source->id)))
        return kBadInput;
    if (!replace(std::nullopt, copied))
        return kBadInput;
    out(QStringLiteral("已复制为条目 %1").arg(copied.id));
    return kSuccess;
}

std::optional<ConflictPicks> LibraryRun::conflictPicks()
{
    ConflictPicks picks;
    for (const QString &given : m_options.take) {
        // The last '=' splits off the side. Example: "开机=theirs" gives the label "开机" and Theirs.
        // With no '=', lastIndexOf gives -1, so mid(0) is the whole value: "yours" sets the pick
        // for every slot.
        const qsizetype equals = given.lastIndexOf(QLatin1Char('='));
        const QString side = given.mid(equals + 1);
        std::optional<Pick> pick;
        if (side == QLatin1String("yours"))
            pick = Pick::Yours;
        else if (side == QLatin1String("theirs"))
            pick = Pick::Theirs;
        if (!pick) {
            usage(QStringLiteral("--take 的取值“%1”不是 yours、theirs 或 指令=yours|theirs").arg(given));
            return std::nullopt;
        }
        if (equals < 0) {
            picks.all = pick;
            continue;
        }
        // The slot's label is checked against the entry's group when a conflict needs it.
        m_takenSlots.emplace_back(given.left(equals), *pick);
    }
    return picks;
}

std::optional<DeviceEntry> LibraryRun::resolution(const EntryConflict &conflict, const ConflictPicks &given)
{
    const DeviceEntry &theirs = conflict.theirs;
    // --keep-both leaves the library's entry as it is and stores the user's version apart, as
    // keptApart decides against the present entry.
    if (m_options.keepBoth) {
        LibraryContent present;
        present.entries.push_back(theirs);
        return keptApart(conflict.yours, present);
    }
    ConflictPicks picks = given;
    for (const auto &[label, pick] : m_takenSlots) {
        // Labels are looked up in the group of the library's entry. An unknown label stops the
        // resolution.
        const CommandSlot *slot = slotByLabel(theirs.group, label);
        if (slot == nullptr) {
            error(QStringLiteral("--take：%1没有名为“%2”的指令").arg(groupCaption(theirs.group), label));
            return std::nullopt;
        }
        picks.bySlot[slot] = pick;
    }
    // Picks for single slots override the pick for all slots in bySlot. Every slot both sides
    // changed must have a pick, or nothing is saved.
    const std::vector<const CommandSlot *> open = unpicked(conflict, picks);
    if (!open.empty()) {
        QStringList labels;
        for (const CommandSlot *slot : open)
            labels << slotKey(*slot);
        error(QStringLiteral(
            "条目 %1 与设备库中的修订 %2 冲突，没有改动设备库；%3 双方都有改动：加 --take yours 或 "
            "--take theirs（或逐条 --take 指令=yours|theirs）选定，或加 --keep-both 两者都保留")
                  .arg(theirs.id)
                  .arg(theirs.revision)
                  .arg(labels.join(QStringLiteral("、"))));
        return std::nullopt;
    }
    return resolveConflict(conflict, picks);
}

int LibraryRun::conflict(
    const LibrarySaveError &refused, const DeviceEntry &yours, const std::optional<DeviceEntry> &base)
{
    const DeviceEntry &theirs = *refused.theirs;
    const EntryConflict found = describeConflict(theirs, yours, base);
    out(QStringLiteral(
        "冲突 %1：设备库中已是修订 %2%3，你的修改基于较旧的修订（逐条指令：基础、对方、你的）：")
            .arg(theirs.id)
            .arg(theirs.revision)
            .arg(theirs.author.isEmpty() ? QString() : QStringLiteral("（%1）").arg(theirs.author)));
    for (const QString &line : conflictLines(found))
        out(line);
    const auto picks = conflictPicks();
    if (!picks)
        return kBadInput;
    // With no --take and no --keep-both the conflict is only listed, and the save is refused.
    if (!m_options.keepBoth && !picks->all && m_takenSlots.empty()) {
        return error(
            QStringLiteral("没有保存；加 --take yours 或 --take theirs（或逐条 --take 指令=yours|theirs）"
                           "选定，或加 --keep-both 两者都保留"));
    }
    const auto resolved = resolution(found, *picks);
    if (!resolved)
        return kBadInput;
    // resolvedChange writes the resolution against `theirs`, the revision just shown.
    const auto saved = updateUserLibrary(libraryFile(), resolvedChange(*resolved, theirs));
    if (!saved)
        return error(librarySaveErrorText(saved.reason()));
    // A different id means --keep-both stored the user's version as a new entry.
    if (resolved->id != theirs.id)
        out(QStringLiteral("已另存为条目 %1；条目 %2 保持修订 %3")
                .arg(resolved->id, theirs.id)
                .arg(theirs.revision));
    else
        out(QStringLiteral("已存入条目 %1（修订 %2，基于对方的修订 %3）")
                .arg(resolved->id)
                .arg(resolved->revision)
                .arg(theirs.revision));
    return kSuccess;
}

// Turns one finding of checkLibrary into one line, prefixed with its file when the finding has
// one.
QString findingText(const CheckFinding &finding)
{
    const QString where = finding.file.empty() ? QString() : displayPath(finding.file) + QStringLiteral("：");
    const QString entry = QStringLiteral("条目 %1").arg(finding.entryId);
    switch (finding.kind) {
    case CheckFinding::Kind::Unreadable: {
        LibraryError error = finding.error;
        // The file is cleared from the error, so the line names it once, through `where`.
        error.inFile.clear();
        return where + QStringLiteral("无法读取：") + libraryErrorText(error);
    }
    case CheckFinding::Kind::SameBytes:
        return where
            + QStringLiteral("%1 与条目 %2 对型号 %3 的指令字节完全相同")
                  .arg(entry, finding.otherId, finding.model);
    case CheckFinding::Kind::NotationDiffers:
        return where
            + QStringLiteral("%1 的%2：手册写法“%3”是 %4，字节却是 %5")
                  .arg(entry, finding.slot, finding.notation, finding.notationHex, finding.hex);
    case CheckFinding::Kind::NotationUnreadable:
        return where
            + QStringLiteral("%1 的%2：手册写法“%3”无法读成字节").arg(entry, finding.slot, finding.notation);
    case CheckFinding::Kind::NoSource: return where + entry + QStringLiteral(" 没有来源");
    case CheckFinding::Kind::NoModel: return where + entry + QStringLiteral(" 没有型号");
    case CheckFinding::Kind::StaleMark:
        // An empty hex means the slot the mark proved is gone from the entry. Otherwise the slot
        // is still there but its bytes changed after the mark.
        if (finding.hex.isEmpty())
            return where
                + QStringLiteral("%1 的验证记录（%2）属于条目已没有的指令%3")
                      .arg(entry, finding.date, finding.slot);
        return where
            + QStringLiteral("%1 的验证记录（%2）证明的是%3的字节 %4，条目现在的字节不同")
                  .arg(entry, finding.date, finding.slot, finding.hex);
    }
    // Reached only for a kind the switch does not list.
    return {};
}

int LibraryRun::check()
{
    // With an operand, any path is checked. Without one, the user's library file is checked.
    const std::filesystem::path place = m_operands.isEmpty() ? libraryFile() : fsPath(m_operands.first());
    std::error_code missing;
    // The error_code overload keeps an unreadable path from throwing. A path that is not there is
    // reported.
    if (!m_operands.isEmpty() && !std::filesystem::exists(place, missing))
        return error(QStringLiteral("找不到 %1").arg(m_operands.first()));
    const std::vector<CheckFinding> findings = checkLibrary(place);
    for (const CheckFinding &finding : findings)
        out(findingText(finding));
    if (findings.empty()) {
        out(QStringLiteral("%1：没有发现问题").arg(displayPath(place)));
        return kSuccess;
    }
    out(QStringLiteral("%1：发现 %2 个问题").arg(displayPath(place)).arg(findings.size()));
    // Any finding makes the exit status kBadInput, so a script can test the result.
    return kBadInput;
}

int LibraryRun::ids()
{
    const auto user = userLibrary();
    if (!user)
        return kBadInput;
    // Ids from both libraries for the shell's completion, one per line, the user's first.
    for (const DeviceEntry *entry : libraryView(*user, starterLibrary()).entries)
        out(entry->id);
    return kSuccess;
}

} // namespace

QStringList librarySubcommands()
{
    // As LibraryRun::run takes them.
    return kSubcommandNames + QStringList { QStringLiteral("ids") };
}

int runLibrary(const CliOptions &options, const CliContext &context, Console &console)
{
    // One LibraryRun for each invocation: m_operands and m_takenSlots start empty every time.
    return LibraryRun(options, context, console).run();
}

} // namespace velmora::cli
