/*
 * Adds the right-click menus of the device groups' frames and carries out their three items: load
 * an entry from the device library, save a group's command boxes into it, and undo the last load.
 * Each item is queued, so its dialog opens only after the menu has closed. A load goes from
 * LibraryDialog to applyEntry, which asks for every confirmation before it touches anything. It
 * then keeps a Snapshot per group in m_undo, which undoLoad puts back. A save reads the library
 * through the shared LibraryCache and asks SaveEntryDialog what to store. It writes with
 * updateUserLibrary and, while another program's change is in the way, offers to re-read and retry
 * or to keep both.
 */
#include "app/library_menus.h"

#include "app/library_cache.h"
#include "app/library_dialog.h"
#include "app/library_place.h"
#include "library/library_apply.h"
#include "library/library_merge.h"
#include "library/library_store.h"
#include "library/library_trust.h"
#include "model/command_notation_text.h"
#include "model/device_ports.h"
#include "model/gbk_text.h"
#include "texts/library_texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <memory>

namespace velmora {

namespace {

// An entry as a sentence names it: "Epson EB-X9 等".
QString shortName(const DeviceEntry &entry)
{
    // Built from the maker, the first model and " 等" when there are more models; when all of that
    // is blank (no maker, no models) the entry's id is used instead.
    QString name = entry.maker;
    if (!entry.models.isEmpty())
        name += QLatin1Char(' ') + entry.models.first();
    if (entry.models.size() > 1)
        name += QStringLiteral(" 等");
    return name.trimmed().isEmpty() ? entry.id : name.trimmed();
}

// "（无效，2026-12-13 标记）" after a command the last test send found not
// working; empty otherwise.
QString failedNote(const DeviceEntry &entry, const CommandSlot &slot)
{
    // Only the Failed level gives a note; every other trust level gives an empty string, so
    // callers can append the result unconditionally.
    const Trust trust = commandTrust(entry, slot);
    return trust.level == Trust::Level::Failed ? QStringLiteral("（无效，%1 标记）").arg(trust.lastDate)
                                               : QString();
}

// A warning before a load, with its lines: true when the user loads anyway.
bool loadAnyway(const QString &text, const QString &name, const QStringList &lines, QWidget *parent)
{
    // NoButton keeps the box from adding a standard button, so the only accept path is the "仍然载入"
    // button; closing the box in any other way returns false.
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("从设备库载入"), text, QMessageBox::NoButton, parent);
    box.setObjectName(name);
    box.setInformativeText(lines.join(QLatin1Char('\n')));
    showAsPlainText(box);
    QPushButton *anyway = box.addButton(QStringLiteral("仍然载入"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.exec();
    return box.clickedButton() == anyway;
}

// A load that would fill in a command marked 无效 is confirmed first,
// naming each with the date it was marked.
bool confirmFailedCommands(const DeviceEntry &entry, const ApplyPlan &plan, QWidget *parent)
{
    // Only the changes whose slot carries a failed mark are listed; with none of them no box
    // appears and the load goes on.
    QStringList lines;
    for (const SlotChange &change : plan.changes) {
        if (const QString note = failedNote(entry, *change.slot); !note.isEmpty())
            lines << slotKey(*change.slot) + QStringLiteral("：") + fromGbk(change.after) + note;
    }
    return lines.isEmpty()
        || loadAnyway(QStringLiteral("“%1”的以下指令经试发验证无效：").arg(shortName(entry)),
            QStringLiteral("无效指令"), lines, parent);
}

// Splits on ASCII and full-width commas, the enumeration comma, both kinds of semicolon and
// newlines, then trims and drops blanks; e.g. "EB-X9，EB-X10;;" gives two items.
QStringList splitList(const QString &text)
{
    QStringList items;
    for (const QString &item : text.split(QRegularExpression(QStringLiteral("[,，、;；\\n]"))))
        if (const QString trimmed = item.trimmed(); !trimmed.isEmpty())
            items << trimmed;
    return items;
}

// What a save asks for: maker, models, protocol, author, notes, and
// whether it makes a new entry or a new revision of one the library has.
class SaveEntryDialog : public QDialog {
public:
    // `portRate`: the rate the group's device port is set to, a new entry's
    // first guess at its device's rate.
    SaveEntryDialog(
        DeviceGroup group, const std::vector<const DeviceEntry *> &revisable, int portRate, QWidget *parent)
        : QDialog(parent)
        , m_revisable(revisable)
        , m_portRate(portRate)
        , m_target(new QComboBox(this))
        , m_maker(new QLineEdit(this))
        , m_models(new QLineEdit(this))
        , m_protocol(new QLineEdit(this))
        , m_author(new QLineEdit(this))
        , m_notes(new QPlainTextEdit(this))
        , m_problem(new QLabel(this))
        , m_rate(new QComboBox(this))
        , m_dataBits(new QComboBox(this))
        , m_parity(new QComboBox(this))
        , m_stopBits(new QComboBox(this))
    {
        // Item 0 of m_target is always "新条目"; items 1 onward follow m_revisable in order, which
        // revised() relies on.
        setObjectName(QStringLiteral("存入设备库"));
        setWindowTitle(QStringLiteral("存入设备库 — %1").arg(groupCaption(group)));
        m_target->setObjectName(QStringLiteral("保存为"));
        m_target->addItem(QStringLiteral("新条目"));
        for (const DeviceEntry *entry : m_revisable)
            m_target->addItem(
                QStringLiteral("新版本：%1（现为第 %2 版）").arg(entrySummary(*entry)).arg(entry->revision));
        m_maker->setObjectName(QStringLiteral("厂商"));
        m_models->setObjectName(QStringLiteral("型号"));
        m_models->setPlaceholderText(QStringLiteral("多个型号以逗号分隔"));
        m_protocol->setObjectName(QStringLiteral("协议"));
        m_author->setObjectName(QStringLiteral("作者"));
        m_notes->setObjectName(QStringLiteral("说明"));
        m_notes->setPlaceholderText(QStringLiteral("每行一条：时序、唤醒等注意事项"));
        auto *form = new QFormLayout;
        form->addRow(QStringLiteral("保存为："), m_target);
        form->addRow(QStringLiteral("厂商："), m_maker);
        form->addRow(QStringLiteral("型号："), m_models);
        form->addRow(QStringLiteral("协议："), m_protocol);
        form->addRow(QStringLiteral("作者："), m_author);
        form->addRow(QStringLiteral("说明："), m_notes);
        form->addRow(QStringLiteral("串口参数："), lineRow());
        m_problem->setStyleSheet(QStringLiteral("color:#b00000"));
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("保存"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        // Checks run on Ok instead of the standard accept, so a missing maker or model, or a rate
        // that is not a positive integer, keeps the dialog open with the reason in m_problem.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (m_maker->text().trimmed().isEmpty() || splitList(m_models->text()).isEmpty()) {
                m_problem->setText(QStringLiteral("请填写厂商和至少一个型号。"));
                return;
            }
            if (!line()) {
                m_problem->setText(QStringLiteral("波特率应为正整数。"));
                return;
            }
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(m_target, &QComboBox::currentIndexChanged, this, &SaveEntryDialog::fillFromTarget);
        auto *layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(m_problem);
        layout->addWidget(buttons);
        // Only the width is set; the height stays what the layout asked for.
        resize(520, height());
    }

    const DeviceEntry *revised() const
    {
        // Index 0 (new entry) gives null; index i gives m_revisable[i - 1].
        const int index = m_target->currentIndex();
        return index > 0 ? m_revisable[std::size_t(index - 1)] : nullptr;
    }
    // The line settings as the dialog shows them; none while the rate is
    // not a number.
    std::optional<LineSettings> line() const
    {
        // Starts from m_shownLine so whatever the four boxes do not set carries over unchanged
        // from the settings last shown.
        LineSettings line = m_shownLine;
        bool number = false;
        line.baud = m_rate->currentText().trimmed().toInt(&number);
        if (!number || line.baud <= 0)
            return std::nullopt;
        // Box indexes map back to values: data bits 0..3 become 5..8, parity follows the enum
        // order of the list, and stop bits are counted in halves, so "1", "1.5" and "2" become 2,
        // 3 and 4.
        line.dataBits = m_dataBits->currentIndex() + 5;
        line.parity = Parity(m_parity->currentIndex());
        line.stopBitHalves = m_stopBits->currentIndex() + 2;
        return line;
    }
    // Whether the line is the one the dialog was given (the entry's), not
    // one the user edited.
    bool lineAsGiven() const { return line() == m_shownLine; }
    // The date is always today's, and the notes are one per non-blank line of the text, trimmed.
    EntryIdentity identity(const LineSettings &line) const
    {
        EntryIdentity identity;
        identity.maker = m_maker->text().trimmed();
        identity.models = splitList(m_models->text());
        identity.protocol = m_protocol->text().trimmed();
        identity.author = m_author->text().trimmed();
        identity.date = QDate::currentDate().toString(Qt::ISODate);
        for (const QString &note : m_notes->toPlainText().split(QLatin1Char('\n'))) {
            if (!note.trimmed().isEmpty())
                identity.notes << note.trimmed();
        }
        identity.line = line;
        return identity;
    }

private:
    // Must run before the dialog is shown: it fills the combos, then shows a default line with the
    // port's rate, which also sets m_shownLine.
    QWidget *lineRow()
    {
        m_rate->setObjectName(QStringLiteral("波特率"));
        m_rate->setEditable(true);
        // Editable, so a rate not in the list can be typed; line() rejects anything that is not a
        // positive integer.
        for (const char *rate : kPortRateNames)
            m_rate->addItem(QString::fromLatin1(rate));
        m_dataBits->setObjectName(QStringLiteral("数据位"));
        for (int bits = 5; bits <= 8; ++bits)
            m_dataBits->addItem(QString::number(bits));
        m_parity->setObjectName(QStringLiteral("校验位"));
        // In the order of Parity.
        m_parity->addItems({ QStringLiteral("无校验"), QStringLiteral("偶校验"), QStringLiteral("奇校验"),
            QStringLiteral("标记校验"), QStringLiteral("空格校验") });
        m_stopBits->setObjectName(QStringLiteral("停止位"));
        m_stopBits->addItems({ QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2") });
        auto *row = new QWidget(this);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_rate, 2);
        layout->addWidget(m_dataBits, 1);
        layout->addWidget(m_parity, 2);
        layout->addWidget(m_stopBits, 1);
        LineSettings first;
        first.baud = m_portRate;
        showLine(first);
        return row;
    }
    void showLine(const LineSettings &line)
    {
        // Recording the shown line here is what lineAsGiven compares against. The clamps keep the
        // indexes inside the lists, e.g. stopBitHalves 3 selects index 1, "1.5".
        m_shownLine = line;
        m_rate->setCurrentText(QString::number(line.baud));
        m_dataBits->setCurrentIndex(std::clamp(line.dataBits, 5, 8) - 5);
        m_parity->setCurrentIndex(int(line.parity));
        m_stopBits->setCurrentIndex(std::clamp(line.stopBitHalves, 2, 4) - 2);
    }
    // A revision starts from what its entry says; a new entry from the
    // device port's rate.
    void fillFromTarget()
    {
        // Going back to a new entry resets only the line; maker, models and the other text fields
        // keep what was typed or copied from a previously chosen entry.
        const DeviceEntry *entry = revised();
        if (!entry) {
            LineSettings first;
            first.baud = m_portRate;
            showLine(first);
            return;
        }
        showLine(entry->line);
        m_maker->setText(entry->maker);
        m_models->setText(entry->models.join(QStringLiteral(", ")));
        m_protocol->setText(entry->protocol);
        m_author->setText(entry->author);
        m_notes->setPlainText(entry->notes.join(QLatin1Char('\n')));
    }

    // Same order as items 1 onward of m_target.
    std::vector<const DeviceEntry *> m_revisable;
    int m_portRate;
    QComboBox *m_target;
    QLineEdit *m_maker;
    QLineEdit *m_models;
    QLineEdit *m_protocol;
    QLineEdit *m_author;
    QPlainTextEdit *m_notes;
    QLabel *m_problem;
    QComboBox *m_rate;
    QComboBox *m_dataBits;
    QComboBox *m_parity;
    QComboBox *m_stopBits;
    LineSettings m_shownLine;
};

} // namespace

// The group as it was before its last load.
struct LibraryMenus::Snapshot {
    // Each box holds the text the command box showed before the load. rates stays null and
    // rateIndex -1 when the load set no port rate, and undoLoad then leaves the rate alone.
    QString entry; // the entry's summary, for the menu
    std::vector<std::pair<const CommandSlot *, QString>> boxes; // before
    QComboBox *rates = nullptr;
    int rateIndex = -1;
};

// The library file is the place chosen under userFolder when there is one and a choice was kept,
// otherwise the user library file in the settings folder. The cache is shared with every
// LibraryDialog opened from here.
LibraryMenus::LibraryMenus(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
    , m_library(std::make_shared<LibraryCache>(
          (m_setup.userFolder.empty() ? std::nullopt : chosenLibraryPlace(m_setup.userFolder))
              .value_or(userLibraryFile(m_setup.settingsFolder))))
{
    // Every frame that holds a group's boxes offers the group's items.
    for (const DeviceGroup group : kDeviceGroups) {
        // Several slots of a group can sit in one frame; the set gives each frame one connection.
        // A frame name the window lacks is skipped.
        QSet<QString> frames;
        for (const CommandSlot &slot : SlotTable::all()) {
            if (slot.group == group)
                frames.insert(fromGbk(slot.groupBox));
        }
        for (const QString &name : frames) {
            auto *frame = m_setup.window->findChild<QGroupBox *>(name);
            if (!frame)
                continue;
            frame->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(
                frame, &QWidget::customContextMenuRequested, this, [this, frame, group](const QPoint &at) {
                    // The menu is built anew on each request, so the undo item always matches the
                    // current m_undo.
                    QMenu menu(frame);
                    addGroupItems(menu, group);
                    menu.exec(frame->mapToGlobal(at));
                });
        }
    }
}

// Defined here, where Snapshot is a complete type, as destroying the unique_ptrs held in m_undo
// requires.
LibraryMenus::~LibraryMenus() = default;

namespace {

// A colleague's revision came first: the box shows both command by command
// and offers to keep both; gives that button (none when the entry is gone).
QPushButton *addConflictDetails(QMessageBox &box, const LibrarySaveError &refused, const DeviceEntry &yours,
    const std::optional<DeviceEntry> &base)
{
    // Without their entry there is nothing to compare, so no details are added and no keep-both
    // button is offered.
    if (!refused.theirs)
        return nullptr;
    const EntryConflict conflict = describeConflict(*refused.theirs, yours, base);
    box.setDetailedText(QStringLiteral("逐条指令（基础 ｜ 对方 ｜ 你的）：\n")
        + conflictLines(conflict).join(QLatin1Char('\n')));
    return box.addButton(QStringLiteral("两者都保留"), QMessageBox::ActionRole);
}

// Yours as an entry of its own beside the colleague's revision.
Result<LibraryContent, LibrarySaveError> keepBothEntries(
    const std::filesystem::path &library, const LibrarySaveError &refused, const DeviceEntry &yours)
{
    // keptApart is given a library content holding only the colleague's entry, and the result is
    // saved as a change resolved against that entry. The caller only gets here through the
    // keep-both button, so refused.theirs is present.
    LibraryContent present;
    present.entries.push_back(*refused.theirs);
    return updateUserLibrary(library, resolvedChange(keptApart(yours, present), *refused.theirs));
}

} // namespace

std::filesystem::path LibraryMenus::libraryFile() const
{
    return m_library->file();
}

void LibraryMenus::addGroupItems(QMenu &menu, DeviceGroup group)
{
    // The menu is read before an item is chosen: time enough to read a
    // large library meanwhile.
    m_library->prefetch();
    // Queued: the menu is gone before a dialog opens.
    const auto later = [this](auto call) {
        return [this, call] { QMetaObject::invokeMethod(this, call, Qt::QueuedConnection); };
    };
    QAction *load = menu.addAction(QStringLiteral("从设备库载入…"));
    load->setObjectName(QStringLiteral("从设备库载入"));
    connect(load, &QAction::triggered, this, later([this, group] { openLibrary(group); }));
    QAction *save = menu.addAction(QStringLiteral("存入设备库…"));
    save->setObjectName(QStringLiteral("存入设备库"));
    connect(save, &QAction::triggered, this, later([this, group] { saveGroup(group); }));
    // The undo item exists only while the group has a snapshot, and its label names the loaded
    // entry.
    if (canUndo(group)) {
        QAction *undo
            = menu.addAction(QStringLiteral("撤销载入（%1）").arg(m_undo[std::size_t(group)]->entry));
        undo->setObjectName(QStringLiteral("撤销载入"));
        connect(undo, &QAction::triggered, this, later([this, group] { undoLoad(group); }));
    }
}

void LibraryMenus::openLibrary(DeviceGroup group)
{
    LibraryDialog::Setup setup;
    setup.library = m_library;
    // Moving the library is offered only with a userFolder. The new place is kept first, and the
    // cache moves only if keeping it succeeded; no place means the default file in the settings
    // folder.
    if (!m_setup.userFolder.empty())
        setup.moveLibrary = [this](const std::optional<std::filesystem::path> &place) {
            if (!keepLibraryPlace(m_setup.userFolder, place))
                return false;
            m_library->moveTo(place.value_or(userLibraryFile(m_setup.settingsFolder)));
            return true;
        };
    setup.group = group;
    setup.ports = m_setup.ports;
    setup.apply = [this](const DeviceEntry &entry) { return applyEntry(entry); };
    // The QPointer turns null if the dialog is destroyed while it runs, and deleting null does
    // nothing.
    const QPointer<LibraryDialog> dialog = new LibraryDialog(std::move(setup), m_setup.window);
    dialog->exec();
    delete dialog.data();
}

SlotTexts LibraryMenus::currentTexts() const
{
    // Every slot's box text, converted to GBK bytes, is what planApply and the capture functions
    // compare against.
    SlotTexts texts;
    for (const CommandSlot &slot : SlotTable::all())
        texts[slot] = toGbkString(m_setup.controls->commandBoxes[slot]->text());
    return texts;
}

// The rate list of the port the group's device hangs on; the extension
// commands go out on the port 组合框6 binds them to.
QComboBox *LibraryMenus::ratesOf(DeviceGroup group) const
{
    const DevicePorts<QComboBox *> &rates = m_setup.controls->portRates;
    switch (group) {
    case DeviceGroup::Sequencer: return rates.sequencer;
    case DeviceGroup::Projector: return rates.projector;
    case DeviceGroup::Player: return rates.player;
    case DeviceGroup::Amplifier: return rates.amplifier;
    case DeviceGroup::Extension: {
        // The extension's port comes from the binding combo's index; -1 or an index past
        // kDevicePorts gives no rate list, and then no rate is set on load.
        const int bound = m_setup.controls->binding->currentIndex();
        return bound >= 0 && bound < int(kDevicePorts.size()) ? rates[kDevicePorts[std::size_t(bound)]]
                                                              : nullptr;
    }
    }
    return nullptr;
}

// As typed: one undoable edit of the box, through its own cleaning.
void LibraryMenus::setBoxText(const CommandSlot &slot, const QString &text)
{
    QLineEdit *box = m_setup.controls->commandBoxes[slot];
    box->selectAll();
    box->insert(text);
}

bool LibraryMenus::applyEntry(const DeviceEntry &entry)
{
    // Three confirmations run in order — replaced boxes, commands marked failed, line settings the
    // port cannot take — and any refusal returns false before a single box changes, so nothing
    // needs undoing. The parent is the active modal widget (the library dialog while it is open)
    // so the boxes appear above it.
    const ApplyPlan plan = planApply(entry, currentTexts());
    QWidget *parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : m_setup.window;
    if (!plan.overwrites.empty()) {
        QStringList lines;
        for (const SlotChange &change : plan.overwrites)
            lines << QStringLiteral("%1：%2 → %3%4")
                         .arg(slotKey(*change.slot), fromGbk(change.before), fromGbk(change.after),
                             failedNote(entry, *change.slot));
        QMessageBox box(QMessageBox::Question, QStringLiteral("从设备库载入"),
            QStringLiteral("以下 %1 个指令框已有不同的指令，载入“%2”将替换它们：")
                .arg(plan.overwrites.size())
                .arg(shortName(entry)),
            QMessageBox::NoButton, parent);
        box.setObjectName(QStringLiteral("确认替换"));
        // At most twelve lines go in the box itself. With 15, the first 12 are shown followed by
        // "……", and all 15 are in the detailed text.
        if (lines.size() > 12)
            box.setDetailedText(lines.join(QLatin1Char('\n')));
        box.setInformativeText(lines.mid(0, 12).join(QLatin1Char('\n'))
            + (lines.size() > 12 ? QStringLiteral("\n……") : QString()));
        showAsPlainText(box);
        QPushButton *replace = box.addButton(QStringLiteral("替换"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() != replace)
            return false;
    }
    if (!confirmFailedCommands(entry, plan, parent))
        return false;
    if (!plan.warnings.empty()) {
        QStringList lines;
        for (const LineWarning warning : plan.warnings)
            lines << lineWarningText(warning, entry.line);
        if (!loadAnyway(QStringLiteral("“%1”要求的串口参数是 %2，控制器的设备端口无法这样设置：")
                            .arg(shortName(entry), lineSettingsText(entry.line)),
                QStringLiteral("串口参数警告"), lines, parent))
            return false;
    }

    // The snapshot takes each box's text just before it is overwritten, in the same pass.
    auto snapshot = std::make_unique<Snapshot>();
    snapshot->entry = shortName(entry);
    for (const SlotChange &change : plan.changes) {
        snapshot->boxes.emplace_back(change.slot, m_setup.controls->commandBoxes[*change.slot]->text());
        setBoxText(*change.slot, fromGbk(change.after));
    }
    QString rateNote;
    // The rate changes only when the group has a rate list and the plan picked an index; the note
    // reminds the user that the controller is not yet written.
    if (QComboBox *rates = ratesOf(entry.group); rates && plan.rateIndex) {
        snapshot->rates = rates;
        snapshot->rateIndex = rates->currentIndex();
        rates->setCurrentIndex(*plan.rateIndex);
        rateNote = QStringLiteral("，设备端口波特率设为 %1（需点“波特率设置”写入控制器）")
                       .arg(rates->currentText());
    }
    // Replaces any earlier snapshot of the group, so only the latest load can be undone.
    m_undo[std::size_t(entry.group)] = std::move(snapshot);
    if (m_setup.say)
        m_setup.say(QStringLiteral("已从设备库载入“%1”：%2 个指令框%3；右键该分组可撤销载入")
                        .arg(shortName(entry))
                        .arg(plan.changes.size())
                        .arg(rateNote));
    return true;
}

bool LibraryMenus::canUndo(DeviceGroup group) const
{
    return m_undo[std::size_t(group)] != nullptr;
}

void LibraryMenus::undoLoad(DeviceGroup group)
{
    // Moving the snapshot out empties the group's slot first, so a repeated undo finds nothing and
    // returns.
    const std::unique_ptr<Snapshot> snapshot = std::move(m_undo[std::size_t(group)]);
    if (!snapshot)
        return;
    for (const auto &[slot, text] : snapshot->boxes)
        setBoxText(*slot, text);
    if (snapshot->rates && snapshot->rateIndex >= 0)
        snapshot->rates->setCurrentIndex(snapshot->rateIndex);
    if (m_setup.say)
        m_setup.say(QStringLiteral("已撤销载入“%1”：%2 恢复原样").arg(snapshot->entry, groupCaption(group)));
}

void LibraryMenus::saveGroup(DeviceGroup group)
{
    LibraryCache::Snapshot loaded = m_library->current();
    // An unfinished save may have torn the file: its copy is offered back.
    if (loaded.problem && offerLibraryCopy(m_setup.window, libraryFile()))
        loaded = m_library->current();
    if (loaded.problem) {
        tellPlainly(m_setup.window, QMessageBox::Warning, QStringLiteral("存入设备库"),
            QStringLiteral("我的设备库无法读取，未作改动：%1").arg(libraryErrorText(*loaded.problem)));
        return;
    }
    // The entries offered for revision are both the user's and the starter set's for this group.
    const LibraryView view = libraryView(*loaded.content, starterLibrary());
    std::vector<const DeviceEntry *> revisable;
    for (const DeviceEntry *entry : view.entries) {
        if (entry->group == group)
            revisable.push_back(entry);
    }
    const SlotTexts texts = currentTexts();
    // The port's rate is the default guess only when its combo text is a positive integer;
    // otherwise the default LineSettings rate is used.
    int portRate = LineSettings {}.baud;
    if (const QComboBox *rates = ratesOf(group); rates && rates->currentText().toInt() > 0)
        portRate = rates->currentText().toInt();
    SaveEntryDialog dialog(group, revisable, portRate, m_setup.window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const DeviceEntry *revised = dialog.revised();
    const EntryIdentity identity = dialog.identity(dialog.line().value_or(LineSettings {}));
    // Decided once here; on retry it tells whether the line should follow the entry as it is then
    // on disk.
    const bool lineEdited = !dialog.lineAsGiven();
    GroupCapture capture
        = revised ? revisionFromGroup(texts, *revised, identity) : entryFromGroup(texts, group, identity);
    // If no box held a command that could be captured, nothing is written.
    if (capture.entry.commands.empty()) {
        tellPlainly(m_setup.window, QMessageBox::Information, QStringLiteral("存入设备库"),
            QStringLiteral("%1没有可存入的指令。").arg(groupCaption(group)));
        return;
    }
    // The user's entry as read now (none for a new entry or a starter
    // entry): the save refuses if another program changed it meanwhile.
    std::optional<DeviceEntry> base;
    // Only a user entry read now gives a base; a new entry or a starter entry has none.
    if (const DeviceEntry *mine = revised ? loaded.content->find(revised->id) : nullptr)
        base = *mine;
    auto saved = updateUserLibrary(libraryFile(), putRevision(capture.entry, base));
    // Only a Changed refusal loops; every other failure falls through to the report below.
    while (!saved && saved.reason().kind == LibrarySaveError::Kind::Changed) {
        // Offered again on what is on disk now: the boxes and the answers
        // to the dialog stay, the revision becomes that one's next.
        QMessageBox box(QMessageBox::Warning, QStringLiteral("存入设备库"),
            librarySaveErrorText(saved.reason()), QMessageBox::NoButton, m_setup.window);
        box.setObjectName(QStringLiteral("条目已改动"));
        box.setInformativeText(
            QStringLiteral("重新读取设备库，并把%1存为它现在版本的下一版？").arg(groupCaption(group)));
        QPushButton *both = addConflictDetails(box, saved.reason(), capture.entry, base);
        showAsPlainText(box);
        QPushButton *retry = box.addButton(QStringLiteral("重新读取并保存"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
        box.setDefaultButton(retry);
        box.exec();
        // Keeping both leaves the loop with that save's result, which then goes through the same
        // failure and success handling as a normal save.
        if (both != nullptr && box.clickedButton() == both) {
            saved = keepBothEntries(libraryFile(), saved.reason(), capture.entry);
            break;
        }
        if (box.clickedButton() != retry)
            return;
        // Read from the disk itself: a cache judged by the file's time and
        // size can miss a change made within the same tick, and the retry
        // would then meet the same refusal for ever.
        const auto again = loadUserLibrary(libraryFile());
        if (!again) {
            tellPlainly(m_setup.window, QMessageBox::Warning, QStringLiteral("存入设备库"),
                QStringLiteral("我的设备库无法读取，未作改动：%1").arg(libraryErrorText(again.reason())));
            return;
        }
        // The revision is rebuilt on the entry as it now is in the user library, or in the starter
        // set if it is not there. When it is in neither, the capture stays as it was and the save
        // goes ahead with no base.
        const QString id = capture.entry.id;
        const DeviceEntry *mine = again.value().find(id);
        const DeviceEntry *now = mine ? mine : starterLibrary().find(id);
        base = mine ? std::optional(*mine) : std::nullopt;
        if (now) {
            EntryIdentity next = identity;
            // A line the user did not touch is the revision's as it is now.
            if (!lineEdited)
                next.line = now->line;
            capture = revisionFromGroup(texts, *now, next);
        }
        saved = updateUserLibrary(libraryFile(), putRevision(capture.entry, base));
    }
    if (!saved) {
        // A copy left by an unfinished save blocks the write; once it is dealt with, the group is
        // still not saved, so the user is asked to save again.
        if (saved.reason().kind == LibrarySaveError::Kind::WriteFailed
            && saved.reason().file.kind == FileError::Kind::CopyLeftBehind) {
            if (offerLibraryCopy(m_setup.window, libraryFile()) && m_setup.say)
                m_setup.say(QStringLiteral("设备库上次未完成的保存已处理；%1尚未存入，请再次存入设备库")
                                .arg(groupCaption(group)));
            return;
        }
        tellPlainly(m_setup.window, QMessageBox::Warning, QStringLiteral("存入设备库"),
            QStringLiteral("未能保存到设备库：%1").arg(librarySaveErrorText(saved.reason())));
        return;
    }
    // Passing the written content to the cache keeps the next read from returning the library as
    // it was before this save.
    m_library->written(saved.value());
    QString skipped;
    // Lists the slots the capture left out, by key, in the closing message.
    if (!capture.skipped.empty()) {
        QStringList names;
        for (const CommandSlot *slot : capture.skipped)
            names << slotKey(*slot);
        skipped = QStringLiteral("；未存入（不是有效的十六进制或超过 20 个字节）：%1")
                      .arg(names.join(QStringLiteral("、")));
    }
    if (m_setup.say)
        m_setup.say(QStringLiteral("已存入设备库：%1，第 %2 版，%3 条指令，串口参数 %4%5")
                        .arg(shortName(capture.entry))
                        .arg(capture.entry.revision)
                        .arg(capture.entry.commands.size())
                        .arg(lineSettingsText(capture.entry.line), skipped));
}

} // namespace velmora
