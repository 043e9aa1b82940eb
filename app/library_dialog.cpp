/*
 * Builds the device-library dialog and the small boxes it opens. The dialog has a searchable list
 * in two sections (the user's entries and the read-only starter entries), a command table and an
 * escaped details pane for the single chosen entry, and actions that load, test-send, import,
 * export, rename, copy, delete and undo. Every change takes the same path: updateUserLibrary
 * writes the user's file, the LibraryCache is handed the written content, reload rebuilds m_all
 * and the list from the cache's snapshot, and the entry is selected again by its id. Entry
 * pointers into m_all and m_user may not outlive a reload, so methods copy the entry or keep its
 * id before any step that reloads. A save that leaves a copy of the old content behind goes to
 * offerLibraryCopy before the library is read again.
 */
#include "app/library_dialog.h"

#include "app/command_helper_dialog.h"
#include "app/file_dialog.h"
#include "app/library_cache.h"
#include "app/library_list_model.h"
#include "config/file_locations.h"
#include "library/library_apply.h"
#include "library/library_import.h"
#include "library/library_store.h"
#include "library/library_trust.h"
#include "model/command_notation.h"
#include "model/command_notation_text.h"
#include "model/command_text.h"
#include "model/gbk_text.h"
#include "texts/failure_texts.h"
#include "texts/library_texts.h"

#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace velmora {

namespace {

// The slot number of a command row.
constexpr int kSlotRole = Qt::UserRole + 1;

// A command's bytes as a box would send them (spaces between digits or not).
std::vector<std::uint8_t> bytesOf(const QString &hex)
{
    // The text goes through the GBK conversion and then inspectCommandText, so spaced and unspaced
    // digits give one byte list. hexOf and asciiOf both start from here, so the table shows the
    // parsed bytes and not the text as stored.
    return inspectCommandText(toGbkString(hex)).bytes;
}

// Formats a stored hex string again from its parsed bytes, so spacing used in the file does not
// reach the command table.
QString hexOf(const QString &hex)
{
    return fromAscii(formatHexText(bytesOf(hex)));
}

// The same bytes written in notation with control bytes named, for the ASCII column.
QString asciiOf(const QString &hex)
{
    return fromAscii(formatNotation(bytesOf(hex), ControlStyle::Named));
}

// Used for test-send marks: the bytes sent and the reply are stored as formatted hex text.
QString bytesText(const std::vector<std::uint8_t> &bytes)
{
    return fromAscii(formatHexText(bytes));
}

bool isWebAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A tooltip shows markup it finds; a file's text is shown as it is.
QString plainToolTip(const QString &text)
{
    // An empty tip stays empty so the row gets no tooltip at all. Any other text is converted, so
    // angle brackets in a file's text show literally and its line breaks are kept.
    return text.isEmpty() ? text : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

// What the entry's details say below its commands, as rich text with the
// entry's own texts escaped: a file's text is never markup.
QString detailsHtml(const DeviceEntry &entry)
{
    // Each element of parts is one line of the pane. row() escapes both the label and the value,
    // and the warning spans are built from escaped text, so nothing an entry holds can add tags.
    QStringList parts;
    const auto row = [&parts](const QString &name, const QString &value) {
        parts << QStringLiteral("<b>%1</b>：%2").arg(name.toHtmlEscaped(), value.toHtmlEscaped());
    };
    row(QStringLiteral("厂商"), entry.maker);
    row(QStringLiteral("型号"), entry.models.join(QStringLiteral("、")));
    // Warnings about the form of the models, and later about the line settings, come right after
    // the row they concern.
    for (const QString &warning : modelFormWarnings(entry))
        parts << QStringLiteral("<span style=\"color:#b00000\">⚠ %1</span>").arg(warning.toHtmlEscaped());
    row(QStringLiteral("协议"), entry.protocol);
    row(QStringLiteral("分组"), groupCaption(entry.group));
    row(QStringLiteral("串口参数"), lineSettingsText(entry.line));
    for (const LineWarning warning : lineWarnings(entry.line))
        parts << QStringLiteral("<span style=\"color:#b00000\">⚠ %1</span>")
                     .arg(lineWarningText(warning, entry.line).toHtmlEscaped());
    row(QStringLiteral("可信度"), trustText(entryTrust(entry)));
    // Id, revision, date and, when present, the author, all escaped by row(). For example, id X at
    // revision 3 dated D by A reads "X（第 3 版，D，A）"; with no author, both the comma and the name
    // are left out.
    row(QStringLiteral("编号"),
        QStringLiteral("%1（第 %2 版，%3%4）")
            .arg(entry.id)
            .arg(entry.revision)
            .arg(entry.date)
            .arg(entry.author.isEmpty() ? QString() : QStringLiteral("，") + entry.author));
    if (!entry.sources.empty()) {
        parts << QStringLiteral("<b>来源</b>：");
        for (const EntrySource &source : entry.sources) {
            // Only a web address becomes a link; anything else (file:, a
            // program's scheme) is shown as text.
            const QString address = source.address.toHtmlEscaped();
            const bool web = isWebAddress(source.address);
            // The check runs on the raw address. The escaped form then serves as both the href and
            // the visible text, and a non-web address stays plain text.
            parts << QStringLiteral("· %1 %2").arg(source.title.toHtmlEscaped(),
                web ? QStringLiteral("<a href=\"%1\">%1</a>").arg(address) : address);
        }
    }
    if (!entry.notes.isEmpty()) {
        parts << QStringLiteral("<b>说明</b>：");
        for (const QString &note : entry.notes)
            parts << QStringLiteral("· ") + note.toHtmlEscaped();
    }
    if (!entry.log.empty()) {
        parts << QStringLiteral("<b>验证记录</b>：");
        for (const VerificationMark &mark : entry.log)
            parts << QStringLiteral("· %1 %2 %3 %4 %5%6%7")
                         .arg(mark.date.toHtmlEscaped(), mark.command.toHtmlEscaped(),
                             markResultText(mark.result).toHtmlEscaped(), mark.model.toHtmlEscaped(),
                             mark.port.toHtmlEscaped(),
                             mark.hex.isEmpty() ? QString()
                                                : QStringLiteral("，试发 ") + mark.hex.toHtmlEscaped(),
                             mark.reply.isEmpty() ? QString()
                                                  : QStringLiteral("，回复 ") + mark.reply.toHtmlEscaped());
    }
    // Keys of a newer program or another tool travel with the entry.
    LibraryContent alone;
    // unknownKeys works on a whole library, so the entry is wrapped in a library of one to list
    // only its own unknown keys.
    alone.entries.push_back(entry);
    const std::vector<UnknownKey> unknown = unknownKeys(alone);
    if (!unknown.empty()) {
        QStringList paths;
        for (const UnknownKey &key : unknown)
            paths << key.path;
        row(QStringLiteral("本程序不认识的项（保留不动）"), paths.join(QStringLiteral("、")));
    }
    // Lines are joined with breaks; the result goes to setHtml, the one place in this dialog where
    // rich text is rendered.
    return parts.join(QStringLiteral("<br>"));
}

// The import's changes, entry by entry; the entries that differ are ticked
// by the user to be replaced. The ids ticked, or none when cancelled.
std::optional<QStringList> confirmImport(const std::vector<ImportStep> &plan, QWidget *parent)
{
    // A modal dialog on the stack. The tree is parented to the dialog and owns its items, so
    // everything goes when the function returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("导入设备库"));
    dialog.setWindowTitle(QStringLiteral("导入设备库"));
    auto *tree = new QTreeWidget(&dialog);
    tree->setObjectName(QStringLiteral("导入变更"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    // Each tickable item is paired with the incoming entry's id, and the pairs are read back after
    // exec.
    std::vector<std::pair<QTreeWidgetItem *, QString>> choices;
    for (const ImportStep &step : plan) {
        const QStringList lines = importStepLines(step);
        // The step's first line becomes the item's caption, and the rest become child rows with
        // their indentation trimmed.
        auto *item = new QTreeWidgetItem(tree, { lines.value(0) });
        for (qsizetype i = 1; i < lines.size(); ++i)
            new QTreeWidgetItem(item, { lines[i].trimmed() });
        // Only an entry that differs can be ticked, and it starts unticked, so no existing entry
        // is replaced unless the user asks.
        if (step.kind == ImportStep::Kind::Differs) {
            item->setCheckState(0, Qt::Unchecked);
            choices.emplace_back(item, step.incoming.id);
        }
        // Differing, older and conflicting steps open expanded because their detail lines are what
        // needs reading; the others stay folded.
        item->setExpanded(step.kind == ImportStep::Kind::Differs || step.kind == ImportStep::Kind::Older
            || step.kind == ImportStep::Kind::Conflict);
    }
    auto *note = new QLabel(choices.empty()
            ? QStringLiteral("新条目将加入“我的设备库”。")
            : QStringLiteral(
                "新条目将加入“我的设备库”；已有的条目只有打勾的才会被替换（原有验证记录保留）。"),
        &dialog);
    note->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(tree);
    layout->addWidget(note);
    layout->addWidget(buttons);
    dialog.resize(640, 420);
    // Cancel, Escape or closing the box gives nullopt. An accepted box with nothing ticked gives
    // an empty list, which still imports the new entries.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QStringList confirmed;
    for (const auto &[item, id] : choices) {
        if (item->checkState(0) == Qt::Checked)
            confirmed << id;
    }
    return confirmed;
}

} // namespace

void showAsPlainText(QMessageBox &box)
{
    // The informative label exists only once informative text has been set, so the callers here
    // set that text before calling. Without it, only the main text is made plain.
    box.setTextFormat(Qt::PlainText);
    // The informative text has a label of its own, which guesses its format
    // and opens links.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
        informative->setOpenExternalLinks(false);
    }
}

void tellPlainly(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // A modal box with only OK, for text that may carry paths or text from a file.
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    showAsPlainText(box);
    box.exec();
}

bool offerLibraryCopy(QWidget *parent, const std::filesystem::path &file)
{
    // With no leftover copy there is nothing to settle, and false tells the caller not to reload.
    const std::optional<std::filesystem::path> copy = leftoverCopyOf(file);
    if (!copy)
        return false;
    // Reads a path as a library and describes it as an entry count or the reason it is not whole.
    // whole is an out-value so the buttons can depend on both files.
    const auto held = [](const std::filesystem::path &path, bool &whole) {
        const auto content = readLibraryFile(path);
        whole = content.ok();
        return content ? QStringLiteral("%1 个条目").arg(content.value().entries.size())
                       : QStringLiteral("不是完整的设备库（%1）").arg(libraryErrorText(content.reason()));
    };
    bool fileWhole = false;
    bool copyWhole = false;
    // When linkTarget gives a target, that file is read in place of the link itself; the copy is
    // read where leftoverCopyOf found it.
    const QString fileHolds = held(linkTarget(file).value_or(file), fileWhole);
    const QString copyHolds = held(*copy, copyWhole);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("设备库"),
        QStringLiteral("上次保存设备库 %1 时未完成，文件可能新旧内容混杂；保存前须先处理原内容的副本 %2。")
            .arg(displayPath(file), displayPath(*copy)),
        QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("设备库副本"));
    box.setInformativeText(QStringLiteral("现在的文件：%1\n副本（原内容）：%2\n\n"
                                          "恢复原内容，还是保留文件现在的内容（删除副本）？")
                               .arg(fileHolds, copyHolds));
    showAsPlainText(box);
    QPushButton *restore = box.addButton(QStringLiteral("恢复原内容"), QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(QStringLiteral("保留现在的内容"), QMessageBox::DestructiveRole);
    QPushButton *later = box.addButton(QStringLiteral("暂不处理"), QMessageBox::RejectRole);
    // A copy that is no whole library is never put back; Escape and the
    // box's close change nothing.
    restore->setEnabled(copyWhole);
    // later is the default unless the file is broken and the copy whole. For example, a broken
    // file with a whole copy defaults to restore, while a whole file with a whole copy defaults to
    // later.
    box.setDefaultButton(fileWhole || !copyWhole ? later : restore);
    box.setEscapeButton(later);
    box.exec();
    // later, Escape or closing the box leaves the copy in place and returns false, so the caller
    // reloads nothing.
    if (box.clickedButton() != restore && box.clickedButton() != keep)
        return false;
    // The clicked button picks dropLeftoverCopy or restoreLeftoverCopy. A failure is told with the
    // copy's path and returns false, just as if no choice had been made.
    const Result<void, FileError> done
        = box.clickedButton() == keep ? dropLeftoverCopy(file) : restoreLeftoverCopy(file);
    if (!done) {
        tellPlainly(parent, QMessageBox::Warning, QStringLiteral("设备库"),
            QStringLiteral("副本未能处理：%1\n%2").arg(displayPath(*copy), fileErrorText(done.reason())));
        return false;
    }
    // True only after the chosen action succeeded, which is the caller's cue to read the file
    // again.
    return true;
}

std::optional<MarkAnswer> askMark(const QString &command, const QString &model, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("记录试发结果"));
    dialog.setWindowTitle(QStringLiteral("记录试发结果"));
    auto *question
        = new QLabel(QStringLiteral("设备是否执行了“%1”？结果会记入设备库的验证记录。").arg(command));
    // The command label comes from a library entry, so it is shown as plain text.
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    auto *modelBox = new QLineEdit(model);
    modelBox->setObjectName(QStringLiteral("设备型号"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("设备型号："), modelBox);
    auto *buttons = new QDialogButtonBox;
    QPushButton *works = buttons->addButton(QStringLiteral("有效"), QDialogButtonBox::AcceptRole);
    QPushButton *fails = buttons->addButton(QStringLiteral("无效"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("不记录"), QDialogButtonBox::RejectRole);
    works->setObjectName(QStringLiteral("有效"));
    fails->setObjectName(QStringLiteral("无效"));
    // Both result buttons share AcceptRole, so each has its own clicked handler to tell them
    // apart, and accepted is not connected. answer stays empty for the third button, Escape or
    // closing the box. The handlers capture locals by reference, which is sound because they run
    // only inside exec.
    std::optional<MarkAnswer> answer;
    QObject::connect(works, &QPushButton::clicked, &dialog, [&] {
        answer = MarkAnswer { MarkResult::Works, modelBox->text().trimmed() };
        dialog.accept();
    });
    QObject::connect(fails, &QPushButton::clicked, &dialog, [&] {
        answer = MarkAnswer { MarkResult::Fails, modelBox->text().trimmed() };
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(question);
    layout->addLayout(form);
    layout->addWidget(buttons);
    dialog.exec();
    return answer;
}

LibraryDialog::LibraryDialog(Setup setup, QWidget *parent)
    : QDialog(parent)
    , m_setup(std::move(setup))
    , m_searchBox(new QLineEdit(this))
    , m_groupFilter(new QComboBox(this))
    , m_model(new LibraryListModel(this))
    , m_list(new QTreeView(this))
    , m_commands(new QTreeWidget(this))
    , m_details(new QTextBrowser(this))
    , m_noHits(new QLabel(this))
    , m_nearestLater(new QTimer(this))
    , m_status(new QLabel(this))
    , m_apply(new QPushButton(QStringLiteral("载入"), this))
    , m_testSend(new QPushButton(QStringLiteral("试发…"), this))
    , m_export(new QPushButton(QStringLiteral("导出…"), this))
{
    setObjectName(QStringLiteral("设备库"));
    // Opened for a group, the title names that group and Load is shown; without a group, the
    // dialog only browses and manages.
    setWindowTitle(m_setup.group ? QStringLiteral("设备库 — 载入到%1").arg(groupCaption(*m_setup.group))
                                 : QStringLiteral("设备库"));

    m_searchBox->setObjectName(QStringLiteral("设备库搜索"));
    m_searchBox->setPlaceholderText(QStringLiteral("厂商、型号或协议"));
    m_searchBox->setClearButtonEnabled(true);
    m_groupFilter->setObjectName(QStringLiteral("设备库分组"));
    // Item data -1 means every group. Every other item carries the group's integer value, which
    // applySearch, tellNearest and groupWords turn back into a DeviceGroup.
    m_groupFilter->addItem(QStringLiteral("全部分组"), -1);
    for (const DeviceGroup group : kDeviceGroups)
        m_groupFilter->addItem(groupCaption(group), int(group));
    // This is set before the signals are connected below, so it does not search yet; reload does
    // the first search.
    if (m_setup.group)
        m_groupFilter->setCurrentIndex(m_groupFilter->findData(int(*m_setup.group)));

    m_list->setObjectName(QStringLiteral("设备库条目"));
    m_list->setModel(m_model);
    // Several rows may be selected for export, while Load, the command table and the menu actions
    // need exactly one.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setUniformRowHeights(true);

    m_commands->setObjectName(QStringLiteral("条目指令"));
    m_commands->setHeaderLabels({ QStringLiteral("按钮"), QStringLiteral("十六进制"), QStringLiteral("ASCII"),
        QStringLiteral("可信度") });
    m_commands->setRootIsDecorated(false);
    m_commands->setUniformRowHeights(true);
    m_commands->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_details->setObjectName(QStringLiteral("条目详情"));
    // A link opens only from a click and only for http and https: the
    // browser itself follows none (a file: link would show a local file).
    m_details->setOpenLinks(false);
    m_details->setOpenExternalLinks(false);
    // Each clicked anchor is checked again with isWebAddress before it is opened; any other anchor
    // is ignored.
    connect(m_details, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (isWebAddress(url.toString()))
            QDesktopServices::openUrl(url);
    });
    m_noHits->setObjectName(QStringLiteral("设备库无结果"));
    m_noHits->setTextFormat(Qt::PlainText);
    m_noHits->setWordWrap(true);
    m_noHits->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_noHits->hide();
    // Started on each search that finds nothing, so nearest entries are computed only after 300 ms
    // without a change.
    m_nearestLater->setSingleShot(true);
    m_nearestLater->setInterval(300);
    connect(m_nearestLater, &QTimer::timeout, this, &LibraryDialog::tellNearest);
    m_status->setObjectName(QStringLiteral("设备库状态"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QStringLiteral("搜索：")));
    searchRow->addWidget(m_searchBox, 1);
    searchRow->addWidget(new QLabel(QStringLiteral("分组：")));
    searchRow->addWidget(m_groupFilter);

    auto *right = new QSplitter(Qt::Vertical);
    right->addWidget(m_commands);
    right->addWidget(m_details);
    auto *listSide = new QWidget;
    auto *listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_list, 1);
    listLayout->addWidget(m_noHits);
    auto *split = new QSplitter(Qt::Horizontal);
    split->addWidget(listSide);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    auto *import = new QPushButton(QStringLiteral("导入…"), this);
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    m_apply->setObjectName(QStringLiteral("载入"));
    m_testSend->setObjectName(QStringLiteral("试发"));
    import->setObjectName(QStringLiteral("导入"));
    m_export->setObjectName(QStringLiteral("导出"));
    // Load is shown only when the dialog was opened for a target group.
    m_apply->setVisible(m_setup.group.has_value());
    // Where the library is: a folder a team shares, or the settings folder's file.
    auto *place = new QPushButton(QStringLiteral("设备库位置…"), this);
    place->setObjectName(QStringLiteral("设备库位置"));
    // The place button is shown only when the window supplied a way to move the library.
    place->setVisible(bool(m_setup.moveLibrary));
    auto *placeMenu = new QMenu(place);
    placeMenu->addAction(QStringLiteral("选择文件夹…"), this, &LibraryDialog::chooseLibraryFolder);
    placeMenu->addAction(
        QStringLiteral("使用设置文件夹中的 设备库.json"), this, [this] { useLibraryPlace(std::nullopt); });
    place->setMenu(placeMenu);
    // No button becomes default on its own, so Enter in the search box presses neither Load nor
    // Close.
    for (QPushButton *button : { m_apply, m_testSend, place, import, m_export, close })
        button->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_apply);
    buttons->addWidget(m_testSend);
    buttons->addStretch(1);
    buttons->addWidget(place);
    buttons->addWidget(import);
    buttons->addWidget(m_export);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(split, 1);
    layout->addWidget(m_status);
    layout->addLayout(buttons);
    resize(980, 620);

    connect(m_searchBox, &QLineEdit::textChanged, this, &LibraryDialog::applySearch);
    connect(m_groupFilter, &QComboBox::currentIndexChanged, this, &LibraryDialog::applySearch);
    connect(
        m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &LibraryDialog::showEntry);
    // A double click loads only when Load is shown and enabled, which means the single chosen
    // entry belongs to the target group.
    connect(m_list, &QTreeView::doubleClicked, this, [this] {
        if (m_apply->isVisible() && m_apply->isEnabled())
            applyChosen();
    });
    // Test send is enabled only while exactly one command row is selected and its slot is found.
    connect(m_commands, &QTreeWidget::itemSelectionChanged, this,
        [this] { m_testSend->setEnabled(chosenSlot() != nullptr); });
    connect(m_apply, &QPushButton::clicked, this, &LibraryDialog::applyChosen);
    connect(m_testSend, &QPushButton::clicked, this, &LibraryDialog::testSendChosen);
    connect(import, &QPushButton::clicked, this, &LibraryDialog::chooseImportFile);
    connect(m_export, &QPushButton::clicked, this, &LibraryDialog::chooseExportFile);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Managing is set up and the list filled before focus goes to the search box, so the dialog
    // first shows with its entries.
    setUpManaging();
    reload();
    m_searchBox->setFocus();
}

LibraryDialog::~LibraryDialog() = default;

// The user's file as it is now, and the starter set (read once).
void LibraryDialog::reload()
{
    // The chosen id is kept before the snapshot replaces m_user, so the same entry can be selected
    // again afterwards, wherever its row now sits.
    const QString chosen = chosenEntry() ? chosenEntry()->id : QString();
    // current() either uses what the cache holds or reads the file now. m_user keeps the shared
    // content alive while m_all points into it.
    const LibraryCache::Snapshot loaded = m_setup.library->current();
    m_userReadable = !loaded.problem;
    m_user = loaded.content;
    // libraryView merges the user's entries with the starter set. m_userCount of them are the
    // user's, as the section counts in applySearch assume.
    LibraryView view = libraryView(*m_user, starterLibrary());
    m_all = std::move(view.entries);
    m_userCount = view.userCount;
    // The search is rebuilt over the new m_all because it returns positions in m_all.
    m_search = std::make_unique<LibrarySearch>(m_all);
    rebuildList();
    // An unreadable file shows as an empty user section with this message in the status line, and
    // import refuses to run while m_userReadable is false.
    if (!m_userReadable)
        say(QStringLiteral("我的设备库 %1 无法读取，未作改动：%2")
                .arg(displayPath(m_setup.library->file()), libraryErrorText(*loaded.problem)),
            true);
    if (!chosen.isEmpty())
        choose(chosen);
}

void LibraryDialog::rebuildList()
{
    m_model->setEntries(m_all, m_userCount);
    // A reset forgets how the sections were shown.
    for (const auto section : { LibraryListModel::UserSection, LibraryListModel::StarterSection }) {
        // Section rows span every column and are expanded again after each reset.
        m_list->setFirstColumnSpanned(int(section), {}, true);
        m_list->expand(m_model->sectionIndex(section));
    }
    // Widths are fitted over all entries before the search, so the columns do not jump as the
    // search narrows the list.
    fitListColumns();
    applySearch();
}

// Each column as wide as its widest text in the list's own font (a font of
// other widths, as under Wine, gets columns of other widths). Only a list of
// models may be wider than a column should be: beyond that, the cell shows
// the start and its tooltip the whole. Every distinct text is measured once:
// makers, protocols, groups and trust repeat over thousands of entries.
void LibraryDialog::fitListColumns()
{
    const QFontMetrics metrics(m_list->font());
    // What the item view puts around a cell's text, and the first column's
    // indent of a row under its section.
    const int margin = 2 * (m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1);
    // A decorated root adds a second indentation step for the section level above the rows.
    const int indent = m_list->indentation() * (m_list->rootIsDecorated() ? 2 : 1);
    // The models column is capped at 40 widths of "M"; an entry whose models text is wider is
    // flagged for a tooltip.
    const int modelsMost = metrics.horizontalAdvance(QLatin1Char('M')) * 40;
    constexpr int kColumns = LibraryListModel::ColumnCount;
    std::array<int, kColumns> widths {};
    // Header size hints set the floor, so a column is never narrower than its title.
    for (int column = 0; column < kColumns; ++column)
        widths[std::size_t(column)] = m_list->header()->sectionSizeHint(column);
    std::array<QHash<QString, int>, kColumns> measured;
    std::vector<bool> tipped(m_all.size(), false);
    for (std::size_t i = 0; i < m_all.size(); ++i) {
        for (int column = 0; column < kColumns; ++column) {
            const QString text = LibraryListModel::text(*m_all[i], LibraryListModel::Column(column));
            QHash<QString, int> &known = measured[std::size_t(column)];
            // Each distinct text is measured once per column. For example, a maker repeated over
            // 2000 entries costs one horizontalAdvance call, and the later rows are hash lookups.
            auto found = known.constFind(text);
            if (found == known.constEnd())
                found = known.insert(text, metrics.horizontalAdvance(text) + margin);
            // Only the first column carries the row's indent.
            int width = *found + (column == 0 ? indent : 0);
            if (column == LibraryListModel::Models && width > modelsMost) {
                tipped[i] = true;
                width = modelsMost;
            }
            widths[std::size_t(column)] = std::max(widths[std::size_t(column)], width);
        }
    }
    // The flags follow m_all's order, the order given to the model.
    m_model->setModelsTipped(std::move(tipped));
    for (int column = 0; column < kColumns; ++column)
        m_list->setColumnWidth(column, widths[std::size_t(column)]);
}

void LibraryDialog::search(const QString &text)
{
    m_searchBox->setText(text);
}

void LibraryDialog::applySearch()
{
    // -1 is the all-groups item; any other value is cast back to a DeviceGroup.
    const int groupData = m_groupFilter->currentData().toInt();
    const std::optional<DeviceGroup> group
        = groupData < 0 ? std::nullopt : std::optional(DeviceGroup(groupData));
    const std::vector<std::size_t> &hits = m_search->find(m_searchBox->text(), group);
    // What the search hides is no longer chosen: its row leaves the
    // selection with it.
    m_model->show(hits);
    // The user count comes from the model's rows under the user section, and the starter count is
    // the remaining hits. For example, 12 hits with 5 user rows shown give "5 / m_userCount" and
    // "7 / starter total".
    const std::size_t userShown
        = std::size_t(m_model->rowCount(m_model->sectionIndex(LibraryListModel::UserSection)));
    m_model->setSectionText(LibraryListModel::UserSection,
        QStringLiteral("我的设备库（%1 / %2）%3")
            .arg(userShown)
            .arg(m_userCount)
            .arg(m_userReadable ? QString() : QStringLiteral("：无法读取")));
    m_model->setSectionText(LibraryListModel::StarterSection,
        QStringLiteral("内置参考库，只读（%1 / %2）")
            .arg(hits.size() - userShown)
            .arg(m_all.size() - m_userCount));
    // showEntry runs again because the search may have dropped the chosen row, which empties the
    // command table and disables the buttons.
    tellNoHits(hits.empty());
    showEntry();
}

// Under the list, while it shows nothing: that nothing matched at once,
// and the entries nearest to what was typed once the typing pauses (weighing
// every entry costs more than a key should).
void LibraryDialog::tellNoHits(bool none)
{
    // A pending nearest lookup is stopped first, so a stale one cannot overwrite the text after
    // the search has changed or found hits.
    m_nearestLater->stop();
    if (!none) {
        m_noHits->hide();
        return;
    }
    const QString text = m_searchBox->text().trimmed();
    // An empty search that finds nothing means the group itself is empty, so no nearest entries
    // are looked for.
    if (text.isEmpty()) {
        m_noHits->setText(QStringLiteral("设备库%1没有条目。").arg(groupWords()));
    } else {
        m_noHits->setText(QStringLiteral("设备库%1没有与“%2”相符的条目。").arg(groupWords(), text));
        m_nearestLater->start();
    }
    m_noHits->show();
}

void LibraryDialog::tellNearest()
{
    // Reads the box and the filter again when the timer fires, so it weighs what is there now and
    // not what started the timer.
    const QString text = m_searchBox->text().trimmed();
    const int groupData = m_groupFilter->currentData().toInt();
    QStringList names;
    for (const std::size_t i :
        m_search->nearest(text, groupData < 0 ? std::nullopt : std::optional(DeviceGroup(groupData))))
        names << QStringLiteral("%1 %2").arg(m_all[i]->maker, m_all[i]->models.join(QStringLiteral("、")));
    m_noHits->setText(names.isEmpty()
            ? QStringLiteral("设备库%1没有与“%2”相符的条目，也没有相近的。").arg(groupWords(), text)
            : QStringLiteral("设备库%1没有与“%2”相符的条目。最接近的：%3")
                  .arg(groupWords(), text, names.join(QStringLiteral("；"))));
}

// "的投影机分组中" while a group is chosen.
QString LibraryDialog::groupWords() const
{
    // For all groups this is empty, so the sentence reads without a group clause.
    const int groupData = m_groupFilter->currentData().toInt();
    return groupData < 0 ? QString() : QStringLiteral("的%1分组中").arg(groupCaption(DeviceGroup(groupData)));
}

int LibraryDialog::shownCount() const
{
    return int(m_model->shownCount());
}

const DeviceEntry *LibraryDialog::chosenEntry() const
{
    // Exactly one entry; none or several selected give nullptr, which disables Load and the
    // single-entry menu actions.
    const std::vector<const DeviceEntry *> selected = selectedEntries();
    return selected.size() == 1 ? selected.front() : nullptr;
}

std::vector<const DeviceEntry *> LibraryDialog::selectedEntries() const
{
    std::vector<const DeviceEntry *> entries;
    // selectedIndexes lists every cell of a selected row, so only column 0 is kept to count each
    // row once. Section rows map to no entry and are skipped.
    for (const QModelIndex &index : m_list->selectionModel()->selectedIndexes()) {
        if (index.column() != 0)
            continue;
        if (const std::optional<std::size_t> entry = m_model->entryAt(index))
            entries.push_back(m_all[*entry]);
    }
    return entries;
}

bool LibraryDialog::choose(const QString &id)
{
    // A linear scan by id. An entry hidden by the search has no valid row, so the scan goes on and
    // returns false when no shown entry matches.
    for (std::size_t i = 0; i < m_all.size(); ++i) {
        if (m_all[i]->id != id)
            continue;
        const QModelIndex row = m_model->indexOf(i);
        if (!row.isValid())
            continue;
        // Both the current index and the selection are set so the keyboard and the selection
        // agree; ClearAndSelect drops any other selected rows.
        m_list->setCurrentIndex(row);
        m_list->selectionModel()->select(
            row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return true;
    }
    return false;
}

const CommandSlot *LibraryDialog::chosenSlot() const
{
    const QList<QTreeWidgetItem *> selected = m_commands->selectedItems();
    // The slot number stored on the row is turned back into a CommandSlot through slotByNumber.
    return selected.size() == 1 ? slotByNumber(selected.first()->data(0, kSlotRole).toInt()) : nullptr;
}

void LibraryDialog::showEntry()
{
    const DeviceEntry *entry = chosenEntry();
    m_commands->clear();
    m_details->clear();
    // Load needs one entry whose group equals the target group, and test send waits until a
    // command row is selected.
    m_apply->setEnabled(entry && m_setup.group && entry->group == *m_setup.group);
    m_testSend->setEnabled(false);
    m_export->setEnabled(!selectedEntries().empty());
    if (!entry)
        return;
    for (const EntryCommand &command : entry->commands) {
        // Each row carries its slot number under kSlotRole, which chosenSlot reads back.
        auto *row = new QTreeWidgetItem(m_commands,
            { slotKey(*command.slot), hexOf(command.hex), asciiOf(command.hex),
                trustText(commandTrust(*entry, *command.slot)) });
        row->setData(0, kSlotRole, command.slot->number);
        QStringList tip;
        if (!command.notation.isEmpty())
            tip << QStringLiteral("手册写法：") + command.notation;
        if (!command.source.isEmpty())
            tip << QStringLiteral("来源：") + command.source;
        if (!command.note.isEmpty())
            tip << QStringLiteral("说明：") + command.note;
        // The same plain tooltip goes on every column, so hovering anywhere on the row shows it.
        for (int column = 0; column < m_commands->columnCount(); ++column)
            row->setToolTip(column, plainToolTip(tip.join(QLatin1Char('\n'))));
    }
    // Columns are fitted once all the rows are in.
    for (int column = 0; column < m_commands->columnCount(); ++column)
        m_commands->resizeColumnToContents(column);
    m_details->setHtml(detailsHtml(*entry));
}

void LibraryDialog::applyChosen()
{
    const DeviceEntry *entry = chosenEntry();
    // apply is the window's callback: true closes the dialog as accepted, and false leaves it
    // open.
    if (!entry || !m_setup.apply)
        return;
    // The window may ask and apply; the entry is copied first, since a
    // reload could replace what it points into.
    const DeviceEntry chosen = *entry;
    if (m_setup.apply(chosen))
        accept();
}

void LibraryDialog::testSendChosen()
{
    const DeviceEntry *entry = chosenEntry();
    const CommandSlot *slot = chosenSlot();
    if (!entry || !slot)
        return;
    const EntryCommand *command = entry->command(*slot);
    if (!command)
        return;
    const QString entryModel = entry->models.value(0);
    const QString label = slotKey(*slot);
    const QPointer<LibraryDialog> self(this);
    // The helper is parented to this dialog and held through QPointer. While its exec runs either
    // may be deleted, so both are checked before either is used.
    const QPointer<CommandHelperDialog> helper
        = new CommandHelperDialog(hexOf(command->hex), label, m_setup.ports, this);
    helper->exec();
    if (!self || !helper)
        return;
    // The outcome is taken before the helper is deleted, and with no test send made there is
    // nothing to record.
    const std::optional<TestSendOutcome> sent = helper->lastTestSend();
    delete helper.data();
    if (!sent)
        return;
    // The dialog may be gone once askMark returns, hence the second check of self.
    const std::optional<MarkAnswer> answer = askMark(label, entryModel, this);
    if (!self || !answer)
        return;
    markTestSend(*slot, *sent, answer->result, answer->model);
}

bool LibraryDialog::markTestSend(
    const CommandSlot &slot, const TestSendOutcome &outcome, MarkResult result, const QString &model)
{
    // The mark goes to the entry chosen now, looked up again rather than passed in.
    const DeviceEntry *entry = chosenEntry();
    if (!entry)
        return false;
    VerificationMark mark;
    // Today's date in ISO form, the form this dialog uses for every date it writes.
    mark.date = QDate::currentDate().toString(Qt::ISODate);
    mark.command = slotKey(slot);
    mark.result = result;
    mark.model = model;
    mark.port = outcome.device;
    mark.reply = bytesText(outcome.reply);
    mark.hex = bytesText(outcome.bytes);
    // The id is copied because the save and the reload replace what entry points into.
    const QString id = entry->id;
    // updateUserLibrary applies the change to the file and returns the content written. The cache
    // then holds that content with a fresh stamp, so the reload below need not read the file
    // again.
    const auto saved = updateUserLibrary(m_setup.library->file(), appendMark(id, mark, *entry));
    if (!saved) {
        saveFailed(QStringLiteral("试发结果未能记入设备库："), saved.reason());
        return false;
    }
    m_setup.library->written(saved.value());
    const DeviceEntry *marked = saved.value().find(id);
    // Only a Works mark offers to keep bytes or a model. The check uses the entry as written,
    // found by id in the saved content.
    const QString kept = result == MarkResult::Works && marked ? keepProven(*marked, slot, mark) : QString();
    reload();
    choose(id);
    say(QStringLiteral("已记入设备库：%1 %2（%3）%4")
            .arg(mark.command, markResultText(result), mark.date, kept));
    return true;
}

QString LibraryDialog::keepProven(
    const DeviceEntry &marked, const CommandSlot &slot, const VerificationMark &mark)
{
    const EntryCommand *command = marked.command(slot);
    // The bytes differ when a hex was sent and either the slot has no command or the two hex texts
    // differ after stripSpaces on both.
    const bool otherBytes = !mark.hex.isEmpty()
        && (!command || stripSpaces(command->hex.toStdString()) != stripSpaces(mark.hex.toStdString()));
    // A new model is one that was typed and that hasModel does not find in the entry.
    const bool newModel = !mark.model.isEmpty() && !hasModel(marked, mark.model);
    if (!otherBytes && !newModel)
        return {};
    // Both offers build on this one copy, so whatever is accepted is saved together as a single
    // revision.
    DeviceEntry next = marked;
    QStringList done;
    if (otherBytes) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("记录试发结果"),
            QStringLiteral("试发的字节与设备库中“%1”的指令不同：").arg(mark.command), QMessageBox::NoButton,
            this);
        box.setObjectName(QStringLiteral("存入试发的字节"));
        box.setInformativeText(
            QStringLiteral("设备库：%1\n试发：%2\n\n把试发验证有效的字节存为“%3”的指令？"
                           "（存为条目的第 %4 版，原来的字节记在说明中）")
                .arg(command ? command->hex : QStringLiteral("（空）"), mark.hex, mark.command)
                .arg(marked.revision + 1));
        showAsPlainText(box);
        QPushButton *store = box.addButton(QStringLiteral("存为指令"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("不存"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == store) {
            next = withProvenCommand(next, slot, mark.hex, mark.date);
            done << QStringLiteral("%1 的指令改为 %2").arg(mark.command, mark.hex);
        }
    }
    if (newModel) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("记录试发结果"),
            QStringLiteral("型号“%1”不在条目的型号中。").arg(mark.model), QMessageBox::NoButton, this);
        box.setObjectName(QStringLiteral("加入型号"));
        box.setInformativeText(
            QStringLiteral("把“%1”加入条目的型号，下次按此型号即可找到？").arg(mark.model));
        showAsPlainText(box);
        QPushButton *add = box.addButton(QStringLiteral("加入型号"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("不加入"), QMessageBox::RejectRole);
        box.exec();
        if (box.clickedButton() == add) {
            // If next still has the marked entry's revision, adding the model raises it by one and
            // dates it; otherwise the revision already set by storing the bytes is kept.
            if (next.revision == marked.revision) {
                ++next.revision;
                next.date = mark.date;
            }
            next.models << mark.model;
            done << QStringLiteral("型号加入 %1").arg(mark.model);
        }
    }
    if (done.isEmpty())
        return {};
    // putRevision saves next against the entry it came from. Because the mark was already saved, a
    // failure here becomes part of the returned suffix rather than a separate message.
    const auto saved = updateUserLibrary(m_setup.library->file(), putRevision(next, marked));
    if (!saved)
        return QStringLiteral("；未能存为新版本：") + librarySaveErrorText(saved.reason());
    m_setup.library->written(saved.value());
    // The suffix is appended to the status message that reports the mark.
    return QStringLiteral("；已存为第 %1 版：%2").arg(next.revision).arg(done.join(QStringLiteral("，")));
}

void LibraryDialog::chooseLibraryFolder()
{
    QFileDialog dialog(this, QStringLiteral("设备库位置"));
    chooseFileDialogKind(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Cancel or an empty selection changes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    useLibraryPlace(fsPath(dialog.selectedFiles().first()));
}

void LibraryDialog::useLibraryPlace(const std::optional<std::filesystem::path> &place)
{
    if (!m_setup.moveLibrary)
        return;
    // moveLibrary belongs to the window. False means the new place was not kept, so the old file
    // stays in use and nothing is reloaded.
    if (!m_setup.moveLibrary(place)) {
        say(QStringLiteral("无法记住设备库的位置，仍用 %1").arg(displayPath(m_setup.library->file())), true);
        return;
    }
    // reload reads the new place through the cache. Success is told only if the library read;
    // otherwise reload's own message about the unreadable file stays.
    reload();
    if (m_userReadable)
        say(QStringLiteral("设备库现在是 %1").arg(displayPath(m_setup.library->file())));
}

void LibraryDialog::chooseImportFile()
{
    QFileDialog dialog(this, QStringLiteral("导入设备库"));
    chooseFileDialogKind(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({ QStringLiteral("设备库文件 (*.json)"), QStringLiteral("所有文件 (*)") });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    importFile(dialog.selectedFiles().first());
}

void LibraryDialog::importFile(const QString &file)
{
    // The incoming file is read whole first; a file that does not read stops before the user's
    // library is looked at.
    const auto incoming = readLibraryFile(fsPath(file));
    if (!incoming) {
        say(QStringLiteral("%1 不是可导入的设备库，未作改动：%2")
                .arg(file, libraryErrorText(incoming.reason())),
            true);
        return;
    }
    // The plan is made against m_user, which is empty when the file could not be read, so import
    // is refused until the file reads.
    if (!m_userReadable) {
        say(QStringLiteral("我的设备库无法读取，不能导入：请先修复或移走 %1")
                .arg(displayPath(m_setup.library->file())),
            true);
        return;
    }
    const std::vector<ImportStep> plan = planImport(*m_user, incoming.value());
    // anything counts only new and differing steps; older, conflicting and other steps are shown
    // in the preview but do not count.
    const bool anything = std::any_of(plan.begin(), plan.end(), [](const ImportStep &step) {
        return step.kind == ImportStep::Kind::New || step.kind == ImportStep::Kind::Differs;
    });
    const QPointer<LibraryDialog> self(this);
    // The preview is shown even when nothing would change, and cancelling it stops before the
    // nothing-new message.
    const std::optional<QStringList> confirmed = confirmImport(plan, this);
    if (!self || !confirmed)
        return;
    if (!anything) {
        say(QStringLiteral("%1 中没有新的或不同的条目，设备库未改动。").arg(file));
        return;
    }
    const auto saved = updateUserLibrary(m_setup.library->file(), importChange(plan, *confirmed));
    if (!saved) {
        saveFailed(QStringLiteral("导入未能保存："), saved.reason());
        return;
    }
    m_setup.library->written(saved.value());
    // New entries are counted from the plan, and replacements are the ticked ids.
    const auto added = std::count_if(
        plan.begin(), plan.end(), [](const ImportStep &step) { return step.kind == ImportStep::Kind::New; });
    reload();
    say(QStringLiteral("已导入：新增 %1 个条目，替换 %2 个。").arg(added).arg(confirmed->size()));
}

void LibraryDialog::chooseExportFile()
{
    if (selectedEntries().empty())
        return;
    QFileDialog dialog(this, QStringLiteral("导出设备库"));
    chooseFileDialogKind(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets .json added.
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setNameFilters({ QStringLiteral("设备库文件 (*.json)") });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    exportTo(dialog.selectedFiles().first());
}

bool LibraryDialog::exportTo(const QString &file)
{
    LibraryContent chosen;
    // Selected entries, user and starter alike, are copied into a new library written to the
    // chosen file; the user's library is not touched.
    for (const DeviceEntry *entry : selectedEntries())
        chosen.entries.push_back(*entry);
    if (chosen.entries.empty())
        return false;
    if (const auto written = writeLibraryFile(fsPath(file), chosen); !written) {
        say(QStringLiteral("无法写入 %1：%2").arg(file, fileErrorText(written.reason())), true);
        return false;
    }
    say(QStringLiteral("已导出 %1 个条目到 %2").arg(chosen.entries.size()).arg(file));
    return true;
}

void LibraryDialog::saveFailed(const QString &what, const LibrarySaveError &error)
{
    say(what + librarySaveErrorText(error), true);
    // Only a write that left a copy of the old content behind opens the copy box. Once the user
    // settles it the file may have changed, so the dialog reads it again.
    if (error.kind == LibrarySaveError::Kind::WriteFailed
        && error.file.kind == FileError::Kind::CopyLeftBehind
        && offerLibraryCopy(this, m_setup.library->file()))
        reload();
}

void LibraryDialog::say(const QString &text, bool failed)
{
    // A failure colours the status line red, and the next plain message clears the colour.
    m_status->setStyleSheet(failed ? QStringLiteral("color:#b00000") : QString());
    m_status->setText(text);
}

// Managing the user's own entries ------------------------------------------

namespace {

// The dialog that renames an entry or names its copy: maker, models, id.
struct EntryNames {
    QString maker;
    QStringList models;
    QString id;
};

std::optional<EntryNames> askNames(
    const QString &title, const QString &question, const EntryNames &given, QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(title);
    dialog.setWindowTitle(title);
    auto *text = new QLabel(question);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto *maker = new QLineEdit(given.maker);
    maker->setObjectName(QStringLiteral("厂商"));
    auto *models = new QLineEdit(given.models.join(QStringLiteral(", ")));
    models->setObjectName(QStringLiteral("型号"));
    models->setPlaceholderText(QStringLiteral("多个型号以逗号分隔"));
    auto *id = new QLineEdit(given.id);
    id->setObjectName(QStringLiteral("编号"));
    auto *problem = new QLabel;
    problem->setStyleSheet(QStringLiteral("color:#b00000"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("厂商："), maker);
    form->addRow(QStringLiteral("型号："), models);
    form->addRow(QStringLiteral("编号："), id);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    std::optional<EntryNames> answer;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Maker and id are trimmed. Models are split on ASCII or full-width commas, the
        // enumeration comma or semicolons, with empty pieces dropped; for example, "A1, B2；C3"
        // gives A1, B2 and C3.
        EntryNames names { maker->text().trimmed(), {}, id->text().trimmed() };
        for (const QString &model : models->text().split(QRegularExpression(QStringLiteral("[,，、;；]")))) {
            if (!model.trimmed().isEmpty())
                names.models << model.trimmed();
        }
        // With a field missing, the dialog stays open and shows why; answer is set only when all
        // three fields are filled.
        if (names.maker.isEmpty() || names.models.isEmpty() || names.id.isEmpty()) {
            problem->setText(QStringLiteral("请填写厂商、至少一个型号和编号。"));
            return;
        }
        answer = names;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    // Only the width is set; the height stays what the layout gives.
    dialog.resize(460, dialog.height());
    dialog.exec();
    return answer;
}

} // namespace

void LibraryDialog::setUpManaging()
{
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built fresh at each right click, from the selection at that moment.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(m_list);
        addManageItems(menu);
        menu.exec(m_list->viewport()->mapToGlobal(at));
    });
    // The usual undo key undoes the last change made here; in the search
    // box it stays the box's own.
    auto *undo = new QShortcut(QKeySequence::Undo, this);
    connect(undo, &QShortcut::activated, this, [this] { undoManaged(); });
}

void LibraryDialog::addManageItems(QMenu &menu)
{
    const DeviceEntry *entry = chosenEntry();
    const bool own = entry && isUserEntry(*entry);
    // Queued: the menu is gone before a dialog opens.
    const auto later = [this](auto call) {
        // Each action posts its call to run after menu.exec has returned and the menu has gone.
        // The id is captured by value because the entry pointer may not outlive a reload.
        return [this, call] { QMetaObject::invokeMethod(this, call, Qt::QueuedConnection); };
    };
    const QString id = entry ? entry->id : QString();
    QAction *remove = menu.addAction(QStringLiteral("删除条目…"));
    remove->setObjectName(QStringLiteral("删除条目"));
    remove->setEnabled(own);
    connect(remove, &QAction::triggered, this, later([this, id] { deleteEntry(id); }));
    QAction *rename = menu.addAction(QStringLiteral("改名…"));
    rename->setObjectName(QStringLiteral("改名"));
    rename->setEnabled(own);
    connect(rename, &QAction::triggered, this, later([this, id] { renameEntry(id); }));
    QAction *copy = menu.addAction(QStringLiteral("复制为新条目…"));
    copy->setObjectName(QStringLiteral("复制为新条目"));
    copy->setEnabled(entry != nullptr);
    connect(copy, &QAction::triggered, this, later([this, id] { copyEntry(id); }));
    // For a starter entry, a section line explains why delete and rename are disabled.
    if (entry && !own)
        menu.addSection(QStringLiteral("内置条目只读，可复制为自己的条目"));
    if (!m_done.empty()) {
        menu.addSeparator();
        // The undo item names the last change on m_done.
        QAction *undo = menu.addAction(QStringLiteral("撤销%1").arg(m_done.back().what));
        undo->setObjectName(QStringLiteral("撤销"));
        undo->setShortcut(QKeySequence::Undo);
        connect(undo, &QAction::triggered, this, later([this] { undoManaged(); }));
    }
}

bool LibraryDialog::isUserEntry(const DeviceEntry &entry) const
{
    // The entry counts as the user's only when it is the very object m_user holds under its id, so
    // a starter entry never counts.
    return m_user->find(entry.id) == &entry;
}

const DeviceEntry *LibraryDialog::ownEntry(const QString &id)
{
    // Looks only in the user's content. A miss is told either as a read-only starter entry or as
    // an unknown id.
    const DeviceEntry *entry = m_user->find(id);
    if (!entry)
        say(starterLibrary().find(id)
                ? QStringLiteral("“%1”是内置条目，只读，不能删除或改名；可复制为自己的条目").arg(id)
                : QStringLiteral("设备库中没有编号为“%1”的条目").arg(id),
            true);
    return entry;
}

bool LibraryDialog::deleteEntry(const QString &id)
{
    const DeviceEntry *entry = ownEntry(id);
    if (!entry)
        return false;
    QMessageBox box(QMessageBox::Question, QStringLiteral("删除条目"),
        QStringLiteral("删除我的条目“%1”？").arg(entrySummary(*entry)), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("确认删除"));
    box.setInformativeText(QStringLiteral("%1 条指令，%2。关闭设备库之前可以撤销。")
                               .arg(entry->commands.size())
                               .arg(trustText(entryTrust(*entry))));
    showAsPlainText(box);
    QPushButton *yes = box.addButton(QStringLiteral("删除"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() != yes)
        return false;
    // No after removes the entry; passing the entry as before is what lets undo put it back.
    return manage(QStringLiteral("删除“%1”").arg(entry->id), *entry, std::nullopt);
}

bool LibraryDialog::renameEntry(const QString &id)
{
    const DeviceEntry *entry = ownEntry(id);
    if (!entry)
        return false;
    // Copied before the names dialog opens, since the pointer may not survive what happens while
    // the dialog is open.
    const DeviceEntry before = *entry;
    const std::optional<EntryNames> names = askNames(QStringLiteral("条目改名"),
        QStringLiteral("改名后存为第 %1 版；关闭设备库之前可以撤销。").arg(before.revision + 1),
        { before.maker, before.models, before.id }, this);
    if (!names)
        return false;
    // When nothing changed there is no save and no undo step.
    if (names->maker == before.maker && names->models == before.models && names->id == before.id)
        return false;
    // A changed id may not be one of the starter set's ids.
    if (names->id != before.id && starterLibrary().find(names->id)) {
        say(QStringLiteral("编号“%1”是内置条目的编号，请换一个编号").arg(names->id), true);
        return false;
    }
    DeviceEntry next = before;
    next.maker = names->maker;
    next.models = names->models;
    next.id = names->id;
    // A rename becomes a new revision dated today, as the names dialog announces.
    ++next.revision;
    next.date = QDate::currentDate().toString(Qt::ISODate);
    return manage(QStringLiteral("改名“%1”").arg(before.id), before, next);
}

bool LibraryDialog::copyEntry(const QString &id)
{
    // The user's entry is preferred over a starter one with the same id.
    const DeviceEntry *entry = m_user->find(id);
    if (!entry)
        entry = starterLibrary().find(id);
    if (!entry)
        return false;
    const DeviceEntry source = *entry;
    const std::optional<EntryNames> names = askNames(QStringLiteral("复制条目"),
        QStringLiteral("把“%1”的指令、串口参数和说明复制为我的新条目：").arg(entrySummary(source)),
        { source.maker, source.models, newEntryId(source.maker, source.models.value(0)) }, this);
    if (!names)
        return false;
    if (starterLibrary().find(names->id)) {
        say(QStringLiteral("编号“%1”是内置条目的编号，请换一个编号").arg(names->id), true);
        return false;
    }
    DeviceEntry copy = source;
    copy.maker = names->maker;
    copy.models = names->models;
    copy.id = names->id;
    // The copy starts its own history with revision 1, no base and today's date; every other field
    // is the source's.
    copy.revision = 1;
    copy.base.reset();
    copy.date = QDate::currentDate().toString(Qt::ISODate);
    return manage(QStringLiteral("复制“%1”").arg(source.id), std::nullopt, copy);
}

bool LibraryDialog::manage(
    const QString &what, std::optional<DeviceEntry> before, std::optional<DeviceEntry> after)
{
    // The pair goes to replaceEntry as given: delete passes no after, and copy passes no before.
    const auto saved = updateUserLibrary(m_setup.library->file(), replaceEntry(before, after));
    if (!saved) {
        saveFailed(what + QStringLiteral("未能保存："), saved.reason());
        return false;
    }
    m_setup.library->written(saved.value());
    // What is undone is the entry as written, marks made meanwhile and all.
    if (after) {
        // If the saved content has no entry with that id, the after kept is the one that was asked
        // for.
        if (const DeviceEntry *written = saved.value().find(after->id))
            after = *written;
    }
    // Undo steps accumulate in a member for the dialog's life, so closing the dialog ends undo, as
    // the delete box warns.
    m_done.push_back({ what, std::move(before), after });
    reload();
    if (after)
        choose(after->id);
    say(QStringLiteral("已%1；可用 Ctrl+Z 或右键“撤销”恢复").arg(what));
    return true;
}

bool LibraryDialog::undoManaged()
{
    if (m_done.empty())
        return false;
    // Copied because the step is popped only after the save succeeds; a failed undo stays on the
    // stack to be tried again.
    const Managed last = m_done.back();
    // Undo swaps the pair: what was written is replaced by what was there before. For example,
    // undoing a delete adds the entry back, and undoing a copy removes it.
    const auto saved = updateUserLibrary(m_setup.library->file(), replaceEntry(last.after, last.before));
    if (!saved) {
        saveFailed(QStringLiteral("撤销%1未能保存：").arg(last.what), saved.reason());
        return false;
    }
    m_done.pop_back();
    m_setup.library->written(saved.value());
    reload();
    // After undoing a copy there is no before, so nothing is selected.
    if (last.before)
        choose(last.before->id);
    say(QStringLiteral("已撤销%1").arg(last.what));
    return true;
}

} // namespace velmora
