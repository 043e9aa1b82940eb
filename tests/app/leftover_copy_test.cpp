// A save in place that did not finish left the old content's copy beside a
// configuration file: the start (for 配置.qdx) and every open (打开文件,
// `velmora FILE`) look at the copy first. A whole copy is offered, saying
// what each side holds; Return keeps the file, Escape and the close button
// change nothing; a copy that is no whole configuration is set aside under
// a name the user sees and never restored.
#include "app/file_commands.h"
#include "app/main_window.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "config/file_replace.h"
#include "model/slot_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

using namespace velmora;
namespace fs = std::filesystem;

// Named: the unity build puts the app tests in one unit.
namespace leftover_copy_test {

std::string fileBytes(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The bytes of a configuration with port `port` and commands in the first
// `commands` slots.
std::string configurationBytes(const fs::path &scratch, const char *port, int commands)
{
    Configuration values;
    values.portNumber = std::string(port);
    values.baudRate = std::string("9600");
    for (int n = 1; n <= commands; ++n)
        values.commands[*slotByNumber(n)] = std::string("AD 0") + char('0' + n % 10);
    EXPECT_TRUE(saveConfiguration(scratch, values));
    std::string bytes = fileBytes(scratch);
    fs::remove(scratch);
    return bytes;
}

// Answers every message box while it lives, the way `answer` says, and
// keeps their texts.
class Boxes {
public:
    explicit Boxes(std::function<void(QMessageBox *)> answer)
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts.push_back(box->text());
            m_answer(box);
        });
        m_poll.start(5);
    }
    std::vector<QString> texts;

private:
    std::function<void(QMessageBox *)> m_answer;
    QTimer m_poll;
};

void clickButton(QMessageBox *box, const char *text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == QString::fromUtf8(text)) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text;
    box->close();
}

enum class Copy {
    Whole, // an older configuration: 2 commands, port 3
    Torn, // the first 60 bytes of the file (stopped while the copy was made)
    FewerSections, // a configuration with only the serial port's section
    SameAsFile,
};

enum class Answer { None, Restore, Return, Escape, CloseBox };

struct Case {
    const char *name;
    Copy copy;
    Answer answer; // None: no box may be offered
    // What the file holds afterwards: the copy's content, else its own.
    bool restored;
    // The copy is still beside it, blocking saves (the box was closed).
    bool copyStays;
    // The copy went aside under a name the user sees.
    bool setAside;
};

struct Folder {
    QTemporaryDir dir;
    fs::path automatic;
    std::string intact; // 18 commands, port 5
    std::string copy;

    explicit Folder(Copy kind)
    {
        EXPECT_TRUE(dir.isValid());
        automatic = fs::path(automaticConfigPath(QDir::toNativeSeparators(dir.path())).toStdU16String());
        intact = configurationBytes(automatic, "5", 18);
        switch (kind) {
        case Copy::Whole: copy = configurationBytes(automatic, "3", 2); break;
        case Copy::Torn: copy = intact.substr(0, 60); break;
        case Copy::FewerSections:
            copy = "[\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3]\r\n\xB6\xCB\xBF\xDA\xBA\xC5=3\r\n";
            break;
        case Copy::SameAsFile: copy = intact; break;
        }
    }

    void place(const fs::path &file) const
    {
        writeBytes(file, intact);
        writeBytes(keptCopyPathFor(file), copy);
    }

    fs::path asideName(const fs::path &file) const
    {
        fs::path name = file;
        name += fs::path(u8".未完成的副本.1");
        return name;
    }

    MainWindowOptions options() const
    {
        return MainWindowOptions { QDir::toNativeSeparators(dir.path()), [](int) { return QString(); } };
    }
};

void answer(QMessageBox *box, Answer how)
{
    switch (how) {
    case Answer::None:
    case Answer::Escape: QTest::keyClick(box, Qt::Key_Escape); return;
    case Answer::Restore: clickButton(box, "恢复原内容"); return;
    case Answer::Return: QTest::keyClick(box, Qt::Key_Return); return;
    case Answer::CloseBox: box->close(); return;
    }
}

class LeftoverCopyTest : public ::testing::TestWithParam<Case> {
protected:
    void expectAfter(const Folder &folder, const fs::path &file, const std::vector<QString> &offers)
    {
        const Case &c = GetParam();
        if (c.answer == Answer::None) {
            EXPECT_TRUE(offers.empty()) << "offered: " << offers.front().toStdString();
        } else {
            ASSERT_EQ(offers.size(), 1U);
            // What each holds, so that the choice is not blind.
            EXPECT_TRUE(offers.front().contains(QStringLiteral("18 条指令"))) << offers.front().toStdString();
            EXPECT_TRUE(offers.front().contains(QStringLiteral("2 条指令"))) << offers.front().toStdString();
            EXPECT_TRUE(offers.front().contains(QStringLiteral("修改于"))) << offers.front().toStdString();
        }
        EXPECT_EQ(fileBytes(file), c.restored ? folder.copy : folder.intact);
        EXPECT_EQ(fs::exists(keptCopyPathFor(file)), c.copyStays);
        if (c.copyStays) {
            EXPECT_EQ(fileBytes(keptCopyPathFor(file)), folder.copy);
        }
        EXPECT_EQ(fs::exists(folder.asideName(file)), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(fileBytes(folder.asideName(file)), folder.copy);
        }
    }
};

TEST_P(LeftoverCopyTest, AtStart)
{
    const Case &c = GetParam();
    Folder folder(c.copy);
    folder.place(folder.automatic);
    std::vector<QString> offers;
    {
        Boxes boxes([&](QMessageBox *box) { answer(box, c.answer); });
        auto window = std::make_unique<MainWindow>(folder.options());
        offers = boxes.texts;
        // A copy set aside is named on the screen.
        if (c.setAside) {
            EXPECT_TRUE(window->portFieldText().contains(displayPath(folder.asideName(folder.automatic))))
                << window->portFieldText().toStdString();
            window->fileCommands().showStartNotice();
            ASSERT_EQ(boxes.texts.size(), offers.size() + 1);
            EXPECT_TRUE(boxes.texts.back().contains(displayPath(folder.asideName(folder.automatic))));
        }
        if (c.copyStays) {
            EXPECT_TRUE(window->portFieldText().contains(QStringLiteral("暂不保存")))
                << window->portFieldText().toStdString();
        }
        EXPECT_EQ(window->controls().portNumber->text(), QString::fromLatin1(c.restored ? "3" : "5"));
        EXPECT_EQ(window->commandText(*slotByNumber(18)).isEmpty(), c.restored);
    } // the close saves, unless the copy still blocks it
    expectAfter(folder, folder.automatic, offers);
}

// 打开文件 and `velmora FILE` alike: a box closed without a choice leaves
// the window on its file.
TEST_P(LeftoverCopyTest, WhenOpened)
{
    const Case &c = GetParam();
    Folder folder(c.copy);
    const fs::path file = fs::path(folder.dir.filePath(QStringLiteral("客厅.mbqdx")).toStdU16String());
    folder.place(file);
    auto window = std::make_unique<MainWindow>(folder.options());
    Boxes boxes([&](QMessageBox *box) {
        if (box->text().startsWith(QStringLiteral("上次保存")) && box->buttons().size() > 1)
            answer(box, c.answer);
        else
            box->close(); // the message that follows
    });
    const bool opened = window->fileCommands().openStartFile({ textOfPath(file) });
    std::vector<QString> offers;
    for (const QString &text : boxes.texts) {
        if (text.contains(QStringLiteral("保留文件现在的内容")))
            offers.push_back(text);
    }
    EXPECT_EQ(opened, !c.copyStays);
    if (c.copyStays) {
        EXPECT_EQ(window->fileCommands().configFile(), folder.automatic);
        ASSERT_FALSE(boxes.texts.empty());
        EXPECT_TRUE(boxes.texts.back().startsWith(QStringLiteral("文件打开失败：")))
            << boxes.texts.back().toStdString();
    } else {
        EXPECT_EQ(window->controls().portNumber->text(), QString::fromLatin1(c.restored ? "3" : "5"));
    }
    if (c.setAside) {
        ASSERT_FALSE(boxes.texts.empty());
        // Named by its name (the folder is written as the system writes it).
        const auto aside = folder.asideName(file).filename().u16string();
        EXPECT_TRUE(boxes.texts.back().contains(QString::fromStdU16String(aside)))
            << boxes.texts.back().toStdString();
    }
    expectAfter(folder, file, offers);
}

// Where the file itself is gone, there is nothing for Return to keep: it
// brings the copy back rather than delete the only content left.
TEST(LeftoverCopyWithoutTheFile, ReturnRestoresTheCopy)
{
    Folder folder(Copy::Whole);
    writeBytes(keptCopyPathFor(folder.automatic), folder.copy);
    {
        Boxes boxes([](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        MainWindow window(folder.options());
        ASSERT_EQ(boxes.texts.size(), 1U);
        EXPECT_TRUE(boxes.texts.front().contains(QStringLiteral("现在的文件：无法读取")))
            << boxes.texts.front().toStdString();
        EXPECT_EQ(window.controls().portNumber->text(), QStringLiteral("3"));
    }
    EXPECT_EQ(fileBytes(folder.automatic), folder.copy);
    EXPECT_FALSE(fs::exists(keptCopyPathFor(folder.automatic)));
}

INSTANTIATE_TEST_SUITE_P(Copies, LeftoverCopyTest,
    ::testing::Values(Case { "whole_restored", Copy::Whole, Answer::Restore, true, false, false },
        Case { "whole_return_keeps_the_file", Copy::Whole, Answer::Return, false, false, false },
        Case { "whole_escape_changes_nothing", Copy::Whole, Answer::Escape, false, true, false },
        Case { "whole_box_closed_changes_nothing", Copy::Whole, Answer::CloseBox, false, true, false },
        Case { "torn_set_aside", Copy::Torn, Answer::None, false, false, true },
        Case { "fewer_sections_set_aside", Copy::FewerSections, Answer::None, false, false, true },
        Case { "same_as_file_removed", Copy::SameAsFile, Answer::None, false, false, false }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace leftover_copy_test
