#include "cli/library_commands.h"

#include "cli/console.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "config/profile.h"
#include "config/settings_folder.h"
#include "library/library_apply.h"
#include "library/library_import.h"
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
    int error(const QString &message)
    {
        m_console.err(QStringLiteral("velmora-cli: ") + terminalText(message) + QLatin1Char('\n'));
        return kBadInput;
    }
    int usage(const QString &message)
    {
        error(message);
        m_console.err(QStringLiteral("用法见 velmora-cli help library\n"));
        return kBadInput;
    }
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

    const CliOptions &m_options;
    const CliContext &m_context;
    Console &m_console;
    QStringList m_operands;
};

std::filesystem::path LibraryRun::libraryFile() const
{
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
    auto loaded = loadUserLibrary(file);
    if (!loaded) {
        error(QStringLiteral("设备库 %1 无法读取：%2")
                  .arg(displayPath(file), libraryErrorText(loaded.reason())));
        return std::nullopt;
    }
    return std::move(loaded).value();
}

std::optional<DeviceEntry> LibraryRun::entry(const QString &id)
{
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
    if (m_options.operands.isEmpty())
        return usage(QStringLiteral("缺少子命令（list、show、export、import、apply 或 save）"));
    const QString sub = m_options.operands.first();
    m_operands = m_options.operands.mid(1);
    // How many operands each subcommand takes, at least and at most.
    struct Shape {
        const char *name;
        qsizetype least;
        qsizetype most;
        int (LibraryRun::*run)();
    };
    constexpr qsizetype kAny = 1 << 20;
    static constexpr std::array kShapes { Shape { "list", 0, 1, &LibraryRun::list },
        Shape { "show", 1, 1, &LibraryRun::show }, Shape { "export", 1, kAny, &LibraryRun::exportEntries },
        Shape { "import", 1, 1, &LibraryRun::import }, Shape { "apply", 2, 2, &LibraryRun::apply },
        Shape { "save", 1, 1, &LibraryRun::save } };
    for (const Shape &shape : kShapes) {
        if (sub != QLatin1String(shape.name))
            continue;
        if (m_operands.size() < shape.least)
            return usage(QStringLiteral("library %1 缺少参数").arg(sub));
        if (m_operands.size() > shape.most)
            return usage(QStringLiteral("多余的参数“%1”").arg(m_operands[shape.most]));
        return (this->*shape.run)();
    }
    return usage(QStringLiteral("未知的子命令“%1”（list、show、export、import、apply 或 save）").arg(sub));
}

int LibraryRun::list()
{
    const auto user = userLibrary();
    if (!user)
        return kBadInput;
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
    const QString text = m_operands.value(0);
    const std::vector<std::size_t> &hits = search.find(text, group);
    for (std::size_t i : hits)
        out(line(i));
    if (hits.empty())
        tellNoHits(search, text, group, line);
    return kSuccess;
}

// Said on the error output, so that the standard output holds entries only.
void LibraryRun::tellNoHits(const LibrarySearch &search, const QString &text,
    std::optional<DeviceGroup> group, const std::function<QString(std::size_t)> &line)
{
    const QString where = group ? QStringLiteral("的%1分组中").arg(groupCaption(*group)) : QString();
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
        if (!mark.reply.isEmpty())
            parts << QStringLiteral("回复 ") + mark.reply;
        parts.removeAll(QString());
        out(QStringLiteral("  ") + parts.join(QStringLiteral("  ")));
    }
    LibraryContent one;
    one.entries.push_back(entry);
    for (const UnknownKey &key : unknownKeys(one))
        out(QStringLiteral("本程序不认识的项（保留）：") + key.path);
    return kSuccess;
}

int LibraryRun::exportEntries()
{
    if (m_options.output.isEmpty())
        return usage(QStringLiteral("library export 缺少选项 --output"));
    const auto user = userLibrary();
    if (!user)
        return kBadInput;
    QStringList missing;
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
    const auto incoming = readLibraryFile(fsPath(file));
    if (!incoming)
        return error(QStringLiteral("%1 不能导入：%2").arg(file, libraryErrorText(incoming.reason())));
    const auto user = userLibrary();
    if (!user)
        return kBadInput;
    const std::vector<ImportStep> plan = planImport(*user, incoming.value());
    QStringList replaced;
    bool changes = false;
    for (const ImportStep &step : plan) {
        for (const QString &line : importStepLines(step))
            out(line);
        if (step.kind == ImportStep::Kind::Differs)
            replaced << step.incoming.id;
        changes = changes || step.kind == ImportStep::Kind::New || step.kind == ImportStep::Kind::Differs;
    }
    if (!changes) {
        out(QStringLiteral("设备库没有需要改动的地方"));
        return kSuccess;
    }
    if (!m_options.yes) {
        out(QStringLiteral("设备库未改动；确认以上变化后加 --yes 导入"));
        return kSuccess;
    }
    const auto saved = updateUserLibrary(libraryFile(), importChange(plan, replaced));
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
    const ApplyPlan plan = planApply(*found, values->commands);
    for (LineWarning warning : plan.warnings)
        m_console.err(QStringLiteral("velmora-cli: 注意：") + lineWarningText(warning, found->line)
            + QLatin1Char('\n'));
    if (!plan.overwrites.empty() && !m_options.yes) {
        error(QStringLiteral("%1 中以下位置已有不同的指令，没有改动文件；确要替换请加 --yes：").arg(file));
        for (const SlotChange &change : plan.overwrites)
            m_console.err(QStringLiteral("  %1：%2 → %3\n")
                              .arg(slotCaption(*change.slot), fromGbk(change.before), fromGbk(change.after)));
        return kBadInput;
    }
    if (m_context.betweenReadAndWrite)
        m_context.betweenReadAndWrite();
    // Only the changed entries are written: every other byte of the file stays.
    if (const auto written = writeApplyPlan(fsPath(file), plan); !written) {
        const ApplyWriteError &why = written.reason();
        switch (why.kind) {
        case ApplyWriteError::Kind::Locked:
            return error(
                QStringLiteral("配置文件 %1 正被另一个 velmora-cli 改动，没有改动它；请稍后再试").arg(file));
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
        out(QStringLiteral("%1：%2").arg(slotCaption(*change.slot), fromGbk(change.after)));
    out(QStringLiteral("已填入 %1 个位置，%2 个原样不变")
            .arg(plan.changes.size())
            .arg(found->commands.size() - plan.changes.size()));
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
    if (m_options.id.isEmpty()) {
        if (m_options.maker.isEmpty() || m_options.models.isEmpty())
            return usage(QStringLiteral("library save 缺少选项 --maker 或 --model"));
        captured = entryFromGroup(values->commands, group, identity);
    } else {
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
        identity.line = present->line;
        captured = revisionFromGroup(values->commands, *present, identity);
    }
    for (const CommandSlot *slot : captured.skipped)
        error(QStringLiteral("注意：%1 的内容不是可写入的指令，没有存入").arg(slotCaption(*slot)));
    if (captured.entry.commands.empty())
        return error(QStringLiteral("%1 的%2中没有指令，没有存入").arg(file, groupCaption(group)));
    if (m_context.betweenReadAndWrite)
        m_context.betweenReadAndWrite();
    const auto saved = updateUserLibrary(libraryFile(), putRevision(captured.entry, base));
    if (!saved)
        return error(librarySaveErrorText(saved.reason()));
    out(QStringLiteral("已存入条目 %1（修订 %2，%3 条指令）")
            .arg(captured.entry.id)
            .arg(captured.entry.revision)
            .arg(captured.entry.commands.size()));
    return kSuccess;
}

} // namespace

int runLibrary(const CliOptions &options, const CliContext &context, Console &console)
{
    return LibraryRun(options, context, console).run();
}

} // namespace velmora::cli
