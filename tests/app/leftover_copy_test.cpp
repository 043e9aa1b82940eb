// A save in place that did not finish left the old content's copy beside
// 配置.qdx: the next start offers it back before anything loads, and
// whatever the user answers, no content is lost without a choice.
#include "app/main_window.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "config/file_replace.h"
#include "model/slot_table.h"
#include "support/modal.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

using namespace velmora;

namespace {

std::string fileBytes(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

enum class Answer { Restore, Keep, Escape };

struct LeftoverCase {
    const char *name;
    Answer answer;
    bool oldContentBack; // the file holds the copy's content again
};

class LeftoverCopyTest : public ::testing::TestWithParam<LeftoverCase> { };

TEST_P(LeftoverCopyTest, OfferedAtStart)
{
    const LeftoverCase &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path automatic
        = std::filesystem::path(automaticConfigPath(QDir::toNativeSeparators(dir.path())).toStdU16String());
    Configuration old;
    old.portNumber = std::string("3");
    old.commands[*slotByNumber(1)] = std::string("AD 66");
    ASSERT_TRUE(saveConfiguration(automatic, old));
    const std::string whole = fileBytes(automatic);
    // The file as a killed save may leave it: the start of the new content,
    // the old tail behind it; the copy holds the old content whole.
    std::string torn = whole;
    torn.replace(0, 12, "[\xB4\xAE\xBF\xDA]\r\nXXXXX");
    std::ofstream(automatic, std::ios::binary | std::ios::trunc) << torn;
    std::ofstream(keptCopyPathFor(automatic), std::ios::binary) << whole;

    QString offered;
    test::onNextModal([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        offered = box->text();
        if (c.answer == Answer::Escape) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        const QString wanted
            = c.answer == Answer::Restore ? QStringLiteral("恢复原内容") : QStringLiteral("保留现在的内容");
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == wanted)
                button->click();
        }
    });
    MainWindow window(
        MainWindowOptions { QDir::toNativeSeparators(dir.path()), [](int) { return QString(); } });
    EXPECT_TRUE(offered.contains(QStringLiteral("上次保存"))) << offered.toStdString();
    EXPECT_FALSE(std::filesystem::exists(keptCopyPathFor(automatic))) << "the copy outlived the answer";
    EXPECT_EQ(fileBytes(automatic) == whole, c.oldContentBack);
    if (c.oldContentBack) {
        EXPECT_EQ(window.controls().portNumber->text(), QStringLiteral("3"));
        EXPECT_EQ(window.commandBox(*slotByNumber(1))->text(), QStringLiteral("AD 66"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, LeftoverCopyTest,
    ::testing::Values(LeftoverCase { "restore", Answer::Restore, true },
        LeftoverCase { "keep", Answer::Keep, false }, LeftoverCase { "box_closed", Answer::Escape, true }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
