// The device library in the window: an entry loaded into a group (boxes
// that held another command confirmed first, the port's rate set) and the
// whole group given back by one undo; a group saved as an entry and as its
// next revision; the library dialog's search, imports that show what they
// change, exports, and a test send's mark kept in the user's library.

#include "app/library_cache.h"
#include "app/library_dialog.h"
#include "app/library_menus.h"
#include "app/main_window.h"
#include "config/file_locations.h"
#include "library/library_file.h"
#include "library/library_import.h"
#include "library/library_store.h"
#include "library/library_trust.h"
#include "model/slot_table.h"
#include "support/modal.h"
#include "texts/library_texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora;

namespace {

const CommandSlot &projectorSlot(const char *label)
{
    const CommandSlot *slot = slotByLabel(DeviceGroup::Projector, QString::fromUtf8(label));
    EXPECT_NE(slot, nullptr) << label;
    return *slot;
}

const DeviceEntry &starterEntry(const char *id)
{
    const DeviceEntry *entry = starterLibrary().find(QString::fromUtf8(id));
    EXPECT_NE(entry, nullptr) << id;
    return *entry;
}

std::string storedBytes(const std::filesystem::path &file)
{
    QFile in(textOfPath(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string();
}

void storeBytes(const std::filesystem::path &file, const std::string &bytes)
{
    QFile out(textOfPath(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes.data(), qint64(bytes.size()));
}

void clickButton(QWidget *dialog, const QString &text)
{
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

class LibraryWindowTest : public ::testing::Test {
protected:
    LibraryWindowTest()
        : window(MainWindowOptions { QDir::toNativeSeparators(dir.path()), [](int) { return QString(); } })
    {
    }

    QLineEdit *box(const char *label) { return window.commandBox(projectorSlot(label)); }
    std::filesystem::path libraryFile() const { return window.libraryMenus().libraryFile(); }

    QTemporaryDir dir;
    MainWindow window;
};

struct ApplyCase {
    const char *name;
    const char *answer; // to the question about boxes that held another command; null: none is asked
    const char *powerOnBefore;
    const char *powerOnAfter; // the same bytes spaced otherwise are left as typed
    bool applied;
};

class ApplyTest : public LibraryWindowTest, public ::testing::WithParamInterface<ApplyCase> { };

TEST_P(ApplyTest, FillsTheGroupAndOneUndoGivesItBack)
{
    const ApplyCase &c = GetParam();
    box("电源开")->setText(QString::fromUtf8(c.powerOnBefore));
    box("HDMI2")->setText(QStringLiteral("53 4F 55 52 43 45 20 41 30 0D")); // the same bytes: not asked about
    box("电源关")->setText(QString());
    QComboBox *rates = window.controls().portRates.projector;
    rates->setCurrentIndex(3);

    QString asked;
    if (c.answer) {
        test::onNextModal([&](QWidget *modal) {
            auto *question = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(question, nullptr);
            asked = question->informativeText();
            clickButton(question, QString::fromUtf8(c.answer));
        });
    }
    const DeviceEntry &epson = starterEntry("epson-escvp21");
    EXPECT_EQ(window.libraryMenus().applyEntry(epson), c.applied);
    if (c.answer) {
        // Only the box that held another command is listed.
        EXPECT_TRUE(asked.contains(
            QStringLiteral("电源开：%1 → 50 57 52 20 4F 4E 0D").arg(QString::fromUtf8(c.powerOnBefore))))
            << asked.toStdString();
        EXPECT_FALSE(asked.contains(QStringLiteral("HDMI2"))) << asked.toStdString();
    }
    if (!c.applied) {
        EXPECT_EQ(box("电源开")->text(), QString::fromUtf8(c.powerOnBefore));
        EXPECT_TRUE(box("电源关")->text().isEmpty());
        EXPECT_EQ(rates->currentIndex(), 3);
        EXPECT_FALSE(window.libraryMenus().canUndo(DeviceGroup::Projector));
        return;
    }
    EXPECT_EQ(box("电源开")->text(), QString::fromUtf8(c.powerOnAfter));
    EXPECT_EQ(box("电源关")->text(), QStringLiteral("50 57 52 20 4F 46 46 0D"));
    EXPECT_EQ(box("HDMI1")->text(), QStringLiteral("53 4F 55 52 43 45 20 33 30 0D"));
    EXPECT_EQ(rates->currentText(), QStringLiteral("9600"));
    EXPECT_TRUE(window.portFieldText().contains(QStringLiteral("已从设备库载入")))
        << window.portFieldText().toStdString();

    window.libraryMenus().undoLoad(DeviceGroup::Projector);
    EXPECT_EQ(box("电源开")->text(), QString::fromUtf8(c.powerOnBefore));
    EXPECT_TRUE(box("电源关")->text().isEmpty());
    EXPECT_TRUE(box("HDMI1")->text().isEmpty());
    EXPECT_EQ(rates->currentIndex(), 3);
    EXPECT_FALSE(window.libraryMenus().canUndo(DeviceGroup::Projector));
}

INSTANTIATE_TEST_SUITE_P(Answers, ApplyTest,
    ::testing::Values(ApplyCase { "empty_group", nullptr, "", "50 57 52 20 4F 4E 0D", true },
        ApplyCase {
            "same_command_spaced_otherwise", nullptr, "50 57 52 204F4E 0D", "50 57 52 204F4E 0D", true },
        ApplyCase { "other_command_replaced", "替换", "11 22", "50 57 52 20 4F 4E 0D", true },
        ApplyCase { "other_command_kept", "取消", "11 22", nullptr, false }),
    [](const auto &info) { return std::string(info.param.name); });

// An entry whose line a device port cannot run is applied only after a
// plain warning that names the setting.
TEST_F(LibraryWindowTest, LineTheControllerCannotRunIsSaidFirst)
{
    QString warned;
    test::onNextModal([&](QWidget *modal) {
        auto *warning = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(warning, nullptr);
        warned = warning->text() + warning->informativeText();
        clickButton(warning, QStringLiteral("取消"));
    });
    EXPECT_FALSE(window.libraryMenus().applyEntry(starterEntry("sony-vpl-serial")));
    EXPECT_TRUE(warned.contains(QStringLiteral("无法"))) << warned.toStdString();
    EXPECT_TRUE(box("电源开")->text().isEmpty());
}

// The save dialog's fields filled as a user would, then 保存.
// `then` answers what comes after.
void answerSave(const QString &maker, const QString &models, int target = 0,
    const std::function<void(QWidget *)> &then = {})
{
    // Also from a handler of the box before it, which is passed over.
    test::onNextModalAfter(QApplication::activeModalWidget(), [=](QWidget *modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("存入设备库"));
        test::part<QComboBox>(modal, "保存为")->setCurrentIndex(target);
        test::part<QLineEdit>(modal, "厂商")->setText(maker);
        test::part<QLineEdit>(modal, "型号")->setText(models);
        test::part<QPlainTextEdit>(modal, "说明")->setPlainText(QStringLiteral("开机后 30 秒内不响应\n\n"));
        if (then)
            test::onNextModalAfter(modal, then);
        clickButton(modal, QStringLiteral("保存"));
    });
}

TEST_F(LibraryWindowTest, GroupSavedAsAnEntryAndAsItsNextRevision)
{
    box("电源开")->setText(QStringLiteral("21 89 01 50 57 31 0A"));
    box("电源关")->setText(QStringLiteral("21 89 01 50 57 30 0A"));
    box("HDMI1")->setText(QStringLiteral("12 G4")); // not hex: left out, and said
    answerSave(QStringLiteral("JVC"), QStringLiteral("DLA-X30，DLA-X35"));
    window.libraryMenus().saveGroup(DeviceGroup::Projector);

    auto saved = loadUserLibrary(libraryFile());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved.value().entries.size(), 1u);
    const DeviceEntry first = saved.value().entries.front();
    EXPECT_EQ(first.maker, QStringLiteral("JVC"));
    EXPECT_EQ(first.models, (QStringList { QStringLiteral("DLA-X30"), QStringLiteral("DLA-X35") }));
    EXPECT_EQ(first.notes, QStringList { QStringLiteral("开机后 30 秒内不响应") });
    EXPECT_EQ(first.group, DeviceGroup::Projector);
    EXPECT_EQ(first.revision, 1);
    ASSERT_EQ(first.commands.size(), 2u);
    EXPECT_EQ(first.command(projectorSlot("电源开"))->hex, QStringLiteral("21 89 01 50 57 31 0A"));
    EXPECT_TRUE(window.portFieldText().contains(QStringLiteral("HDMI1")))
        << window.portFieldText().toStdString();

    // The next revision of the same entry: same id, one higher, the box as it is now.
    box("电源关")->setText(QStringLiteral("21 89 01 50 57 30 0A 00"));
    answerSave(QStringLiteral("JVC"), QStringLiteral("DLA-X30"), 1);
    window.libraryMenus().saveGroup(DeviceGroup::Projector);
    saved = loadUserLibrary(libraryFile());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved.value().entries.size(), 1u);
    EXPECT_EQ(saved.value().entries.front().id, first.id);
    EXPECT_EQ(saved.value().entries.front().revision, 2);
    EXPECT_EQ(saved.value().entries.front().command(projectorSlot("电源关"))->hex,
        QStringLiteral("21 89 01 50 57 30 0A 00"));
}

// Another program imports revision 5 of the entry while the save dialog is
// open: the save does not put the dialog's revision 3 over it; the window
// offers to read the library again and save the next of what is there.
TEST_F(LibraryWindowTest, ASaveOverAnEntryChangedMeanwhileIsOfferedAgainNotLost)
{
    DeviceEntry mine = starterEntry("epson-escvp21");
    mine.id = QStringLiteral("mine-projector");
    mine.revision = 2;
    ASSERT_TRUE(updateUserLibrary(libraryFile(), putEntry(mine)));
    box("电源开")->setText(QStringLiteral("21 89 01 50 57 31 0A"));
    for (const bool retry : { false, true }) {
        QString said;
        test::onNextModal([&](QWidget *modal) {
            ASSERT_EQ(modal->objectName(), QStringLiteral("存入设备库"));
            test::part<QComboBox>(modal, "保存为")->setCurrentIndex(1); // the user's entry comes first
            DeviceEntry imported = mine;
            imported.revision = retry ? 7 : 5;
            imported.notes = QStringList { QStringLiteral("from a colleague") };
            ASSERT_TRUE(updateUserLibrary(libraryFile(), putEntry(imported)));
            test::onNextModalAfter(modal, [&](QWidget *question) {
                auto *box = qobject_cast<QMessageBox *>(question);
                ASSERT_NE(box, nullptr);
                said = box->text();
                clickButton(box, retry ? QStringLiteral("重新读取并保存") : QStringLiteral("取消"));
            });
            clickButton(modal, QStringLiteral("保存"));
        });
        window.libraryMenus().saveGroup(DeviceGroup::Projector);
        EXPECT_TRUE(said.contains(QStringLiteral("第 %1 版").arg(retry ? 7 : 5))) << said.toStdString();
        const auto saved = loadUserLibrary(libraryFile());
        ASSERT_TRUE(saved);
        const DeviceEntry *now = saved.value().find(mine.id);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->revision, retry ? 8 : 5);
        EXPECT_EQ(now->notes, QStringList { QStringLiteral("from a colleague") });
        if (retry) {
            EXPECT_EQ(now->command(projectorSlot("电源开"))->hex, QStringLiteral("21 89 01 50 57 31 0A"));
        }
    }
}

// An entry a stranger made: its texts are shown as they are, never as
// markup, and only a web address becomes a link, opened by a click alone.
TEST_F(LibraryWindowTest, AnEntrysTextsAreNeverMarkup)
{
    DeviceEntry strange = starterEntry("epson-escvp21");
    strange.maker = QStringLiteral("<h1>Big</h1><img src=\"file:///etc/hostname\">");
    box("电源开")->setText(QStringLiteral("11 22"));
    QMessageBox *asked = nullptr;
    std::vector<Qt::TextFormat> formats;
    test::onNextModal([&](QWidget *modal) {
        asked = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(asked, nullptr);
        EXPECT_TRUE(asked->text().contains(strange.maker));
        for (const QLabel *label : asked->findChildren<QLabel *>()) {
            if (label->text().contains(QStringLiteral("<")))
                formats.push_back(label->textFormat());
        }
        clickButton(asked, QStringLiteral("取消"));
    });
    EXPECT_FALSE(window.libraryMenus().applyEntry(strange));
    ASSERT_FALSE(formats.empty());
    for (const Qt::TextFormat format : formats)
        EXPECT_EQ(format, Qt::PlainText);
}

TEST_F(LibraryWindowTest, OnlyAWebAddressIsALinkAndOnlyAClickOpensIt)
{
    // What the system would open: a browser of its own records it.
    QTextBrowser opener;
    QList<QUrl> opened;
    QObject::connect(&opener, &QTextBrowser::sourceChanged, [&](const QUrl &url) { opened << url; });
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "setSource");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "setSource");
    DeviceEntry strange = starterEntry("epson-escvp21");
    strange.id = QStringLiteral("strange");
    strange.sources = { { QStringLiteral("<b>manual</b>"), QStringLiteral("https://example.com/m"), {} },
        { QStringLiteral("local"), QStringLiteral("file:///etc/hostname"), {} },
        { QStringLiteral("script"), QStringLiteral("javascript:alert(1)"), {} } };
    strange.commands.front().note = QStringLiteral("<img src=\"file:///etc/hostname\">");
    ASSERT_TRUE(updateUserLibrary(libraryFile(), putEntry(strange)));
    LibraryDialog::Setup setup;
    setup.library = std::make_shared<LibraryCache>(libraryFile());
    LibraryDialog dialog(std::move(setup), &window);
    dialog.show();
    ASSERT_TRUE(dialog.choose(strange.id));
    auto *details = test::part<QTextBrowser>(&dialog, "条目详情");
    const QString shown = details->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>manual</b>"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("file:///etc/hostname"))) << shown.toStdString();
    const QString html = details->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://example.com/m\""))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("href=\"file:"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("href=\"javascript:"))) << html.toStdString();
    // The command's note in its tooltip is text too.
    const auto *commands = test::part<QTreeWidget>(&dialog, "条目指令");
    const QString tip = commands->topLevelItem(0)->toolTip(0);
    QTextDocument rendered;
    rendered.setHtml(tip);
    EXPECT_TRUE(rendered.toPlainText().contains(strange.commands.front().note)) << tip.toStdString();

    // A click on the web link opens it outside; the browser stays on the entry.
    EXPECT_TRUE(opened.isEmpty());
    const QTextCursor link = details->document()->find(QStringLiteral("https://example.com/m"));
    ASSERT_FALSE(link.isNull());
    QTextCursor middle(details->document());
    middle.setPosition((link.selectionStart() + link.selectionEnd()) / 2);
    const QPoint at = details->cursorRect(middle).center();
    QTest::mouseClick(details->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(QStringLiteral("https://example.com/m")));
    EXPECT_TRUE(details->source().isEmpty());
    EXPECT_EQ(details->toPlainText(), shown);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// An unfinished save's copy blocks the library's saves: the window names
// it, says what it and the file hold and offers to restore or drop it;
// Escape leaves both as they are.
TEST_F(LibraryWindowTest, ALeftoverCopyOfTheLibraryIsOfferedBack)
{
    DeviceEntry mine = starterEntry("epson-escvp21");
    mine.id = QStringLiteral("mine-projector");
    ASSERT_TRUE(updateUserLibrary(libraryFile(), putEntry(mine)));
    const std::string whole = storedBytes(libraryFile());
    const std::filesystem::path copy = keptCopyPathFor(libraryFile());
    box("电源开")->setText(QStringLiteral("21 89 01 50 57 31 0A"));
    const auto offer = [](const QString &answer, QString &said) {
        return [told = &said, answer](QWidget *modal) {
            auto *question = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(question, nullptr);
            *told = question->text() + question->informativeText();
            if (answer.isEmpty())
                QTest::keyClick(question, Qt::Key_Escape);
            else
                clickButton(question, answer);
        };
    };

    // The save tore the file: the copy is offered before anything else.
    storeBytes(copy, whole);
    storeBytes(libraryFile(), whole.substr(0, 60));
    QString said;
    test::onNextModal([&](QWidget *modal) {
        test::onNextModalAfter(modal, [](QWidget *refusal) { QTest::keyClick(refusal, Qt::Key_Escape); });
        offer(QString(), said)(modal);
    });
    window.libraryMenus().saveGroup(DeviceGroup::Projector);
    EXPECT_TRUE(said.contains(displayPath(copy))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("副本（原内容）：1 个条目"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("现在的文件：不是完整的设备库"))) << said.toStdString();
    EXPECT_EQ(storedBytes(libraryFile()), whole.substr(0, 60));
    EXPECT_EQ(storedBytes(copy), whole);

    test::onNextModal([&](QWidget *modal) {
        offer(QStringLiteral("恢复原内容"), said)(modal);
        answerSave(QStringLiteral("JVC"), QStringLiteral("X30"));
    });
    window.libraryMenus().saveGroup(DeviceGroup::Projector);
    auto saved = loadUserLibrary(libraryFile());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.value().entries.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(copy));

    // The file is whole and a copy lies beside: the save is refused and
    // the copy offered; dropping it keeps the file.
    const std::string now = storedBytes(libraryFile());
    storeBytes(copy, whole);
    answerSave(
        QStringLiteral("JVC"), QStringLiteral("X35"), 0, offer(QStringLiteral("保留现在的内容"), said));
    window.libraryMenus().saveGroup(DeviceGroup::Projector);
    EXPECT_TRUE(said.contains(QStringLiteral("现在的文件：2 个条目"))) << said.toStdString();
    EXPECT_EQ(storedBytes(libraryFile()), now);
    EXPECT_FALSE(std::filesystem::exists(copy));
}

class LibraryDialogTest : public ::testing::Test {
protected:
    std::unique_ptr<LibraryDialog> open()
    {
        LibraryDialog::Setup setup;
        setup.library = std::make_shared<LibraryCache>(userFile);
        return std::make_unique<LibraryDialog>(std::move(setup));
    }

    QTemporaryDir dir;
    std::filesystem::path userFile = fsPath(dir.filePath(QStringLiteral("设备库.json")));
};

TEST_F(LibraryDialogTest, SearchNarrowsAsTypedAndAnEntryShowsItsBytes)
{
    const auto dialog = open();
    const int all = dialog->shownCount();
    EXPECT_EQ(all, int(starterLibrary().entries.size()));
    dialog->search(QStringLiteral("ep"));
    const int ep = dialog->shownCount();
    dialog->search(QStringLiteral("epson"));
    EXPECT_EQ(dialog->shownCount(), 1);
    EXPECT_LE(1, ep);
    // A chosen entry's commands: the label, the bytes and their reading.
    ASSERT_TRUE(dialog->choose(QStringLiteral("epson-escvp21")));
    const auto *commands = dialog->findChild<QTreeWidget *>(QStringLiteral("条目指令"));
    ASSERT_NE(commands, nullptr);
    ASSERT_GE(commands->topLevelItemCount(), 1);
    const QTreeWidgetItem *powerOn = commands->topLevelItem(0);
    EXPECT_EQ(powerOn->text(0), QStringLiteral("电源开"));
    EXPECT_EQ(powerOn->text(1), QStringLiteral("50 57 52 20 4F 4E 0D"));
    EXPECT_EQ(powerOn->text(2), QStringLiteral("PWR ON<CR>"));
    EXPECT_EQ(powerOn->text(3), QStringLiteral("参考"));
    dialog->search(QStringLiteral("UDP-20"));
    ASSERT_TRUE(dialog->choose(QStringLiteral("oppo-bdp")));
    EXPECT_EQ(dialog->chosenEntry()->maker, QStringLiteral("Oppo"));
    dialog->search(QStringLiteral("no such maker"));
    EXPECT_EQ(dialog->shownCount(), 0);
    EXPECT_EQ(dialog->chosenEntry(), nullptr);
}

// What an installer types finds the entry; when nothing matches, a notice
// under the list says so and names the nearest entries.
TEST_F(LibraryDialogTest, FindsByLabelAndMakerNameAndSaysWhenNothingMatches)
{
    const auto dialog = open();
    const auto *notice = dialog->findChild<QLabel *>(QStringLiteral("设备库无结果"));
    ASSERT_NE(notice, nullptr);
    struct Case {
        const char *text;
        const char *chosen; // the one entry shown, or none
        const char *said; // in the notice; none: the notice hidden
    };
    const std::vector<Case> cases {
        { "索尼", "sony-vpl-serial", nullptr },
        { "ＶＰＬ－ＶＷ２７０", "sony-vpl-serial", nullptr },
        { "udp 203", "oppo-bdp", nullptr },
        { "爱普生", "epson-escvp21", nullptr },
        { "VPL-VW250", nullptr, "没有与“VPL-VW250”相符的条目。最接近的：Sony VPL-VW260…VPL-VW995" },
        { "zzzz", nullptr, "没有与“zzzz”相符的条目，也没有相近的。" },
        { "", nullptr, nullptr },
    };
    for (const Case &c : cases) {
        dialog->search(QString::fromUtf8(c.text));
        if (c.chosen) {
            EXPECT_EQ(dialog->shownCount(), 1) << c.text;
            EXPECT_TRUE(dialog->choose(QString::fromUtf8(c.chosen))) << c.text;
        }
        EXPECT_EQ(notice->isVisibleTo(dialog.get()), c.said != nullptr) << c.text;
        // The nearest are named once the typing pauses.
        if (c.said) {
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return notice->text().contains(QString::fromUtf8(c.said)); }, 5000))
                << notice->text().toStdString();
        }
    }
}

// Every maker, model list, protocol, group and trust is shown whole, in
// whatever font the list has: each column is as wide as its widest text as
// the font measures it, and a list of models too long for any column has
// its whole text in the tooltip.
TEST_F(LibraryDialogTest, ListColumnsAreWideEnoughForTheirTextsInTheListsFont)
{
    LibraryContent mine;
    DeviceEntry entry = starterEntry("epson-escvp21");
    entry.id = QStringLiteral("mine");
    entry.maker = QStringLiteral("Seiko Epson Corporation（爱普生）Home Cinema Division");
    for (int i = 0; i < 40; ++i)
        entry.models << QStringLiteral("EH-TW%1").arg(7000 + i);
    mine.entries.push_back(entry);
    ASSERT_TRUE(writeLibraryFile(userFile, mine));
    const QFont before = QApplication::font();
    for (const int points : { 9, 22 }) {
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
        const auto dialog = open();
        const auto *list = dialog->findChild<QTreeView *>(QStringLiteral("设备库条目"));
        ASSERT_NE(list, nullptr);
        const QAbstractItemModel *model = list->model();
        const QFontMetrics metrics(list->font());
        for (int section = 0; section < model->rowCount(); ++section) {
            const QModelIndex parent = model->index(section, 0);
            for (int row = 0; row < model->rowCount(parent); ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex cell = model->index(row, column, parent);
                    const QString text = cell.data().toString();
                    const int needed
                        = metrics.horizontalAdvance(text) + (column == 0 ? list->indentation() : 0);
                    if (list->columnWidth(column) >= needed)
                        continue;
                    EXPECT_EQ(column, 1) << text.toStdString() << " at " << points << " points";
                    EXPECT_TRUE(cell.data(Qt::ToolTipRole).toString().contains(QStringLiteral("EH-TW7039")));
                }
            }
        }
    }
    QApplication::setFont(before);
}

// A test send judged by the user: the mark goes into the user's library
// with the date, the model as typed, the device and the reply. A starter
// entry is copied there, and its id then finds the user's copy.
TEST_F(LibraryDialogTest, TestSendMarkGoesIntoTheLog)
{
    const auto dialog = open();
    ASSERT_TRUE(dialog->choose(QStringLiteral("oppo-bdp")));
    const CommandSlot *powerOn = slotByLabel(DeviceGroup::Player, QStringLiteral("电源开"));
    ASSERT_NE(powerOn, nullptr);
    const TestSendOutcome sent { QStringLiteral("/dev/ttyUSB1"), { 0x23, 0x50, 0x4F, 0x4E, 0x0D },
        { 0x40, 0x50, 0x4F, 0x4E, 0x20, 0x4F, 0x4B, 0x0D } };
    // UDP-203 is one of the entry's UDP-20x: nothing to add to its models.
    ASSERT_TRUE(dialog->markTestSend(*powerOn, sent, MarkResult::Works, QStringLiteral("UDP-203")));

    const auto saved = loadUserLibrary(userFile);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved.value().entries.size(), 1u);
    const DeviceEntry &copy = saved.value().entries.front();
    EXPECT_EQ(copy.id, QStringLiteral("oppo-bdp"));
    ASSERT_EQ(copy.log.size(), 1u);
    EXPECT_EQ(copy.log.front().model, QStringLiteral("UDP-203"));
    EXPECT_EQ(copy.log.front().port, QStringLiteral("/dev/ttyUSB1"));
    EXPECT_EQ(copy.log.front().reply, QStringLiteral("40 50 4F 4E 20 4F 4B 0D"));
    EXPECT_EQ(commandTrust(copy, *powerOn).level, Trust::Level::Verified);
    EXPECT_EQ(commandTrust(copy, *slotByLabel(DeviceGroup::Player, QStringLiteral("电源关"))).level,
        Trust::Level::Reference);
    // The dialog now shows the user's copy.
    EXPECT_EQ(dialog->chosenEntry()->log.size(), 1u);
}

// An import adds what is new and shows what would change in what is there;
// an entry that differs is replaced only when ticked. An export writes the
// chosen entries as a file that reads back the same.
TEST_F(LibraryDialogTest, ImportShowsChangesAndExportWritesTheChosen)
{
    const QString file = dir.filePath(QStringLiteral("同事.json"));
    LibraryContent colleague;
    colleague.entries.push_back(starterEntry("epson-escvp21"));
    ASSERT_TRUE(writeLibraryFile(fsPath(file), colleague));

    const auto dialog = open();
    test::onNextModal([](QWidget *modal) { clickButton(modal, QStringLiteral("导入")); });
    dialog->importFile(file);
    auto mine = loadUserLibrary(userFile);
    ASSERT_TRUE(mine);
    ASSERT_EQ(mine.value().entries.size(), 1u);

    // The colleague's next revision changes one command.
    DeviceEntry changed = colleague.entries.front();
    changed.revision = 2;
    changed.commands.front().hex = QStringLiteral("50 57 52 20 4F 4E 0D 0A");
    colleague.entries.front() = changed;
    ASSERT_TRUE(writeLibraryFile(fsPath(file), colleague));
    for (const bool tick : { false, true }) {
        QStringList shown;
        test::onNextModal([&](QWidget *modal) {
            auto *tree = test::part<QTreeWidget>(modal, "导入变更");
            ASSERT_EQ(tree->topLevelItemCount(), 1);
            QTreeWidgetItem *entry = tree->topLevelItem(0);
            for (int i = 0; i < entry->childCount(); ++i)
                shown << entry->child(i)->text(0);
            if (tick)
                entry->setCheckState(0, Qt::Checked);
            clickButton(modal, QStringLiteral("导入"));
        });
        dialog->importFile(file);
        EXPECT_TRUE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("0D 0A")))
            << shown.join(QLatin1Char('\n')).toStdString();
        mine = loadUserLibrary(userFile);
        ASSERT_TRUE(mine);
        EXPECT_EQ(mine.value().entries.front().revision, tick ? 2 : 1) << (tick ? "ticked" : "not ticked");
    }

    ASSERT_TRUE(dialog->choose(QStringLiteral("oppo-bdp")));
    const QString exported = dir.filePath(QStringLiteral("导出.json"));
    ASSERT_TRUE(dialog->exportTo(exported));
    const auto back = readLibraryFile(fsPath(exported));
    ASSERT_TRUE(back);
    ASSERT_EQ(back.value().entries.size(), 1u);
    EXPECT_EQ(back.value().entries.front(), starterEntry("oppo-bdp"));
}

} // namespace
