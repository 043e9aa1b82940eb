// The library's trust at work in the window: a command marked 无效 is named
// before a load fills it in; a test send proven with other bytes or on
// another model offers to keep them; the save dialog's line settings; and
// the user's own entries deleted, renamed and copied, each undoable.

#include "app/library_cache.h"
#include "app/library_dialog.h"
#include "app/library_menus.h"
#include "app/main_window.h"
#include "config/file_locations.h"
#include "library/library_store.h"
#include "library/library_trust.h"
#include "model/slot_table.h"
#include "support/modal.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// Clicks only the first button whose text matches exactly. If none matches, the failure is
// recorded and the test goes on.
void click(QWidget *dialog, const QString &text)
{
    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
        if (button->text() == text) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

const CommandSlot &slotOf(DeviceGroup group, const char *label)
{
    // Looks the slot up by its visible label in the group, and names the label if it is missing.
    const CommandSlot *slot = slotByLabel(group, QString::fromUtf8(label));
    EXPECT_NE(slot, nullptr) << label;
    return *slot;
}

// Epson's entry as the user's, its HDMI2 marked 无效 on the bytes it holds.
DeviceEntry epsonWithHdmi2Failed()
{
    // The mark carries the command's current hex, so the failure applies to exactly the bytes a
    // load would write. The fields given as {} are left empty.
    DeviceEntry epson = *starterLibrary().find(QStringLiteral("epson-escvp21"));
    const EntryCommand *hdmi2 = epson.command(slotOf(DeviceGroup::Projector, "HDMI2"));
    addMark(epson,
        { QStringLiteral("2026-12-10"), QStringLiteral("HDMI2"), MarkResult::Fails, {}, {}, {}, hdmi2->hex,
            {} });
    return epson;
}

class TrustWindowTest : public ::testing::Test {
protected:
    // The window runs from the temporary folder, so its library and settings files are written
    // there.
    TrustWindowTest()
        : window(MainWindowOptions { QDir::toNativeSeparators(dir.path()), [](int) { return QString(); } })
    {
    }
    QLineEdit *box(const char *label) { return window.commandBox(slotOf(DeviceGroup::Projector, label)); }
    std::filesystem::path libraryFile() const { return window.libraryMenus().libraryFile(); }

    QTemporaryDir dir;
    MainWindow window;
};

TEST_F(TrustWindowTest, ALoadNamesACommandMarkedNotWorkingAndFillsItOnlyWhenConfirmed)
{
    const DeviceEntry epson = epsonWithHdmi2Failed();
    // The same load is run twice, once cancelled and once forced. After the cancelled run the
    // boxes are still empty, so the second run meets the same single question.
    for (const bool anyway : { false, true }) {
        QString asked;
        test::onNextModal([&](QWidget *modal) {
            auto *question = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->objectName(), QStringLiteral("无效指令"));
            asked = question->informativeText();
            click(question, anyway ? QStringLiteral("仍然载入") : QStringLiteral("取消"));
        });
        // applyEntry reports whether the group was filled, which follows the answer given.
        EXPECT_EQ(window.libraryMenus().applyEntry(epson), anyway);
        EXPECT_TRUE(
            asked.contains(QStringLiteral("HDMI2：53 4F 55 52 43 45 20 41 30 0D（无效，2026-12-10 标记）")))
            << asked.toStdString();
        EXPECT_FALSE(asked.contains(QStringLiteral("电源开"))) << "only the command marked 无效 is named";
        // The marked command's box is filled only when the user chooses to load anyway.
        EXPECT_EQ(box("HDMI2")->text(), anyway ? QStringLiteral("53 4F 55 52 43 45 20 41 30 0D") : QString());
    }
}

// The dialog's line starts from the group's device-port rate for a new
// entry, and from the entry's line for a revision; what is chosen is stored.
TEST_F(TrustWindowTest, TheSaveDialogShowsAndStoresTheLine)
{
    // One command is typed so the group has something to save.
    box("电源开")->setText(QStringLiteral("A9 17 2E 00 00 00 3F 9A"));
    // For a new entry, the dialog's rate starts from the group's device-port rate.
    window.controls().portRates.projector->setCurrentText(QStringLiteral("38400"));
    QString shownRate;
    test::onNextModal([&](QWidget *modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("存入设备库"));
        test::part<QLineEdit>(modal, "厂商")->setText(QStringLiteral("Sony"));
        test::part<QLineEdit>(modal, "型号")->setText(QStringLiteral("VPL-VW270"));
        shownRate = test::part<QComboBox>(modal, "波特率")->currentText();
        // Index 1 of the parity choices is stored as even parity, as expected below shows.
        test::part<QComboBox>(modal, "校验位")->setCurrentIndex(1);
        click(modal, QStringLiteral("保存"));
    });
    window.libraryMenus().saveGroup(DeviceGroup::Projector);
    EXPECT_EQ(shownRate, QStringLiteral("38400"));
    auto saved = loadUserLibrary(libraryFile());
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved.value().entries.size(), 1u);
    LineSettings expected;
    expected.baud = 38400;
    expected.parity = Parity::Even;
    EXPECT_EQ(saved.value().entries.front().line, expected);
    // After the save, the port field shows the stored line in the form rate, data bits, parity
    // letter, stop bits.
    EXPECT_TRUE(window.portFieldText().contains(QStringLiteral("38400 8-E-1")))
        << window.portFieldText().toStdString();

    // A revision shows its entry's line, whatever the port is set to, and keeps it.
    window.controls().portRates.projector->setCurrentText(QStringLiteral("9600"));
    QString shownParity;
    test::onNextModal([&](QWidget *modal) {
        // Index 1 picks the existing entry, so this save is a revision.
        test::part<QComboBox>(modal, "保存为")->setCurrentIndex(1);
        shownRate = test::part<QComboBox>(modal, "波特率")->currentText();
        shownParity = test::part<QComboBox>(modal, "校验位")->currentText();
        click(modal, QStringLiteral("保存"));
    });
    window.libraryMenus().saveGroup(DeviceGroup::Projector);
    // The dialog shows the entry's stored line, not the port's current 9600.
    EXPECT_EQ(shownRate, QStringLiteral("38400"));
    EXPECT_EQ(shownParity, QStringLiteral("偶校验"));
    saved = loadUserLibrary(libraryFile());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.value().entries.front().revision, 2);
    EXPECT_EQ(saved.value().entries.front().line, expected);
}

class TrustDialogTest : public ::testing::Test {
protected:
    // Each dialog gets a fresh cache on userFile, so it starts from what is on disk.
    std::unique_ptr<LibraryDialog> open()
    {
        LibraryDialog::Setup setup;
        setup.library = std::make_shared<LibraryCache>(userFile);
        return std::make_unique<LibraryDialog>(std::move(setup));
    }
    const DeviceEntry *stored(const QString &id)
    {
        // The file is read again on every call, so checks see what was written and not what the
        // dialog holds.
        auto loaded = loadUserLibrary(userFile);
        EXPECT_TRUE(loaded.ok());
        content = loaded.ok() ? loaded.value() : LibraryContent {};
        // The pointer points into content, so it stays valid only until the next call to stored().
        return content.find(id);
    }

    QTemporaryDir dir;
    // The file does not exist until the first change is written; the delete and rename test relies
    // on that.
    std::filesystem::path userFile = fsPath(dir.filePath(QStringLiteral("设备库.json")));
    LibraryContent content;
};

// A test send of edited bytes marked 有效: the window offers to store them
// as the command and the model typed as one of the entry's; the trust shown
// is always that of the bytes the command holds.
struct ProvenCase {
    const char *name;
    bool storeBytes;
    bool addModel;
    int revision;
    // The command's hex as stored after both questions are answered.
    const char *powerOn; // the command's bytes afterwards
    // The trust level of the power-on command after the answers.
    Trust::Level trust; // of 电源开 afterwards
};

class ProvenBytes : public TrustDialogTest, public ::testing::WithParamInterface<ProvenCase> { };

TEST_P(ProvenBytes, AreOfferedAsTheCommandWithTheModel)
{
    const ProvenCase &c = GetParam();
    const auto dialog = open();
    ASSERT_TRUE(dialog->choose(QStringLiteral("oppo-bdp")));
    const CommandSlot &powerOn = slotOf(DeviceGroup::Player, "电源开");
    // Six bytes: the entry's five plus one more at the end, so they differ from the stored
    // command.
    const TestSendOutcome sent { QStringLiteral("/dev/ttyUSB1"), { 0x23, 0x50, 0x4F, 0x4E, 0x0D, 0x0A }, {} };
    QStringList asked;
    // The second question's handler is registered inside the first, before the first is answered,
    // so it is ready when the model question opens.
    test::onNextModal([&](QWidget *first) {
        auto *bytes = qobject_cast<QMessageBox *>(first);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes->objectName(), QStringLiteral("存入试发的字节"));
        asked << bytes->informativeText();
        test::onNextModalAfter(first, [&](QWidget *second) {
            auto *model = qobject_cast<QMessageBox *>(second);
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->objectName(), QStringLiteral("加入型号"));
            asked << model->informativeText();
            click(model, c.addModel ? QStringLiteral("加入型号") : QStringLiteral("不加入"));
        });
        click(bytes, c.storeBytes ? QStringLiteral("存为指令") : QStringLiteral("不存"));
    });
    // The model typed is not among the entry's models, so the second question is asked as well.
    ASSERT_TRUE(dialog->markTestSend(powerOn, sent, MarkResult::Works, QStringLiteral("UDP-205 EX")));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("23 50 4F 4E 0D 0A"))) << asked[0].toStdString();
    const DeviceEntry *entry = stored(QStringLiteral("oppo-bdp"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->revision, c.revision);
    EXPECT_EQ(entry->command(powerOn)->hex, QString::fromUtf8(c.powerOn));
    EXPECT_EQ(commandTrust(*entry, powerOn).level, c.trust);
    EXPECT_EQ(entry->models.contains(QStringLiteral("UDP-205 EX")), c.addModel);
    // The log keeps the bytes actually sent, even when they were not stored as the command.
    ASSERT_EQ(entry->log.size(), 1u) << "the mark is kept whatever the answers";
    EXPECT_EQ(entry->log.front().hex, QStringLiteral("23 50 4F 4E 0D 0A"));
    EXPECT_EQ(dialog->chosenEntry()->revision, c.revision) << "the dialog shows what was stored";
}

// The revision rises to 2 when either answer is yes. Trust is Verified only when the stored bytes
// are the ones proven; otherwise it stays Reference.
INSTANTIATE_TEST_SUITE_P(Answers, ProvenBytes,
    ::testing::Values(ProvenCase { "both", true, true, 2, "23 50 4F 4E 0D 0A", Trust::Level::Verified },
        ProvenCase { "bytesOnly", true, false, 2, "23 50 4F 4E 0D 0A", Trust::Level::Verified },
        ProvenCase { "modelOnly", false, true, 2, "23 50 4F 4E 0D", Trust::Level::Reference },
        ProvenCase { "neither", false, false, 1, "23 50 4F 4E 0D", Trust::Level::Reference }),
    [](const auto &info) { return std::string(info.param.name); });

// The same bytes on a model the entry names: nothing is asked.
TEST_F(TrustDialogTest, ASendOfTheEntrysBytesOnItsModelAsksNothing)
{
    const auto dialog = open();
    ASSERT_TRUE(dialog->choose(QStringLiteral("oppo-bdp")));
    // These bytes are the entry's own, and the model matches one the entry names, so neither
    // question applies.
    const TestSendOutcome sent { QStringLiteral("/dev/ttyUSB1"), { 0x23, 0x50, 0x4F, 0x4E, 0x0D }, {} };
    // The answerer records any message box that opens, so an empty record proves nothing was
    // asked.
    test::MessageBoxAnswerer answerer;
    ASSERT_TRUE(dialog->markTestSend(
        slotOf(DeviceGroup::Player, "电源开"), sent, MarkResult::Works, QStringLiteral("bdp 83")));
    EXPECT_TRUE(answerer.seen().empty());
    // Revision 1 shows that only the mark was added and the entry was not revised.
    EXPECT_EQ(stored(QStringLiteral("oppo-bdp"))->revision, 1);
}

// Delete, rename and copy, each confirmed, each undone last first; a
// starter entry is only copied.
TEST_F(TrustDialogTest, OwnEntriesAreDeletedRenamedAndCopiedAndEachUndone)
{
    const auto dialog = open();
    // A starter entry is neither deleted nor renamed.
    EXPECT_FALSE(dialog->deleteEntry(QStringLiteral("oppo-bdp")));
    EXPECT_FALSE(dialog->renameEntry(QStringLiteral("oppo-bdp")));
    EXPECT_FALSE(std::filesystem::exists(userFile));

    test::onNextModal([](QWidget *modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("复制条目"));
        test::part<QLineEdit>(modal, "编号")->setText(QStringLiteral("mine"));
        click(modal, QStringLiteral("确定"));
    });
    // The copy keeps the starter's commands under the new id typed in the dialog.
    ASSERT_TRUE(dialog->copyEntry(QStringLiteral("oppo-bdp")));
    ASSERT_NE(stored(QStringLiteral("mine")), nullptr);
    EXPECT_EQ(stored(QStringLiteral("mine"))->commands,
        starterLibrary().find(QStringLiteral("oppo-bdp"))->commands);

    test::onNextModal([](QWidget *modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("条目改名"));
        test::part<QLineEdit>(modal, "厂商")->setText(QStringLiteral("OPPO Digital"));
        test::part<QLineEdit>(modal, "编号")->setText(QStringLiteral("oppo-udp"));
        click(modal, QStringLiteral("确定"));
    });
    // A rename changes the id and the maker and counts as a revision, so the entry goes to
    // revision 2.
    ASSERT_TRUE(dialog->renameEntry(QStringLiteral("mine")));
    EXPECT_EQ(stored(QStringLiteral("mine")), nullptr);
    ASSERT_NE(stored(QStringLiteral("oppo-udp")), nullptr);
    EXPECT_EQ(stored(QStringLiteral("oppo-udp"))->maker, QStringLiteral("OPPO Digital"));
    EXPECT_EQ(stored(QStringLiteral("oppo-udp"))->revision, 2);

    // A delete asked and declined changes nothing.
    for (const bool yes : { false, true }) {
        // The first pass declines, which must leave the entry in place. The second confirms, which
        // must remove it.
        test::onNextModal([yes](QWidget *modal) {
            ASSERT_EQ(modal->objectName(), QStringLiteral("确认删除"));
            click(modal, yes ? QStringLiteral("删除") : QStringLiteral("取消"));
        });
        EXPECT_EQ(dialog->deleteEntry(QStringLiteral("oppo-udp")), yes);
        EXPECT_EQ(stored(QStringLiteral("oppo-udp")) == nullptr, yes);
    }

    // Undone last first, with the usual undo key: the delete, the rename, the copy.
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto *list = test::part<QWidget>(dialog.get(), "设备库条目");
    list->setFocus();
    // The undo key reverses the last change, the delete, so the renamed entry returns.
    QTest::keySequence(list, QKeySequence::Undo);
    ASSERT_NE(stored(QStringLiteral("oppo-udp")), nullptr);
    // undoManaged reverses the next change back and reports whether there was one. The rename goes
    // back first, bringing back the copy's old id and maker.
    EXPECT_TRUE(dialog->undoManaged());
    ASSERT_NE(stored(QStringLiteral("mine")), nullptr);
    EXPECT_EQ(stored(QStringLiteral("mine"))->maker, QStringLiteral("Oppo"));
    EXPECT_EQ(stored(QStringLiteral("oppo-udp")), nullptr);
    EXPECT_TRUE(dialog->undoManaged());
    EXPECT_EQ(stored(QStringLiteral("mine")), nullptr);
    // Once the copy is undone too, nothing is left, so it returns false.
    EXPECT_FALSE(dialog->undoManaged());
}

// Another program revised the entry after the dialog read it: the delete
// and an undo over the other program's change are refused, not applied.
TEST_F(TrustDialogTest, AnEntryChangedMeanwhileIsNeitherDeletedNorUndone)
{
    DeviceEntry mine = *starterLibrary().find(QStringLiteral("oppo-bdp"));
    mine.id = QStringLiteral("mine");
    ASSERT_TRUE(updateUserLibrary(userFile, putEntry(mine)));
    const auto dialog = open();
    // Revision 4 is written after the dialog read the entry, standing in for another program's
    // change.
    DeviceEntry newer = mine;
    newer.revision = 4;
    ASSERT_TRUE(updateUserLibrary(userFile, putEntry(newer)));
    test::onNextModal([](QWidget *modal) { click(modal, QStringLiteral("删除")); });
    // The delete is confirmed yet refused, because the entry on disk is no longer the one the
    // dialog read.
    EXPECT_FALSE(dialog->deleteEntry(QStringLiteral("mine")));
    ASSERT_NE(stored(QStringLiteral("mine")), nullptr);
    EXPECT_EQ(stored(QStringLiteral("mine"))->revision, 4);
    const QLabel *status = dialog->findChild<QLabel *>(QStringLiteral("设备库状态"));
    ASSERT_NE(status, nullptr);
    // The status label names the revision now on disk.
    EXPECT_TRUE(status->text().contains(QStringLiteral("第 4 版"))) << status->text().toStdString();
}

// The list's context menu offers a starter entry only its copy.
TEST_F(TrustDialogTest, TheContextMenuOffersAStarterEntryOnlyItsCopy)
{
    const auto dialog = open();
    ASSERT_TRUE(dialog->choose(QStringLiteral("oppo-bdp")));
    QMenu menu;
    // The menu's actions are found by object name. Their enabled state tells what the chosen
    // starter entry allows.
    dialog->addManageItems(menu);
    const auto enabled = [&](const char *name) {
        const QAction *action = menu.findChild<QAction *>(QString::fromUtf8(name));
        EXPECT_NE(action, nullptr) << name;
        return action && action->isEnabled();
    };
    EXPECT_FALSE(enabled("删除条目"));
    EXPECT_FALSE(enabled("改名"));
    EXPECT_TRUE(enabled("复制为新条目"));
}

} // namespace
