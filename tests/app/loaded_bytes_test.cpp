// A value loaded from a file and not edited goes back byte for byte, whatever
// it holds; an edited one is saved as the box shows it, "?" for what GBK
// cannot hold. First the component on one box, then the window's automatic
// file across a start and a close.

#include "app/loaded_bytes.h"
#include "app/main_window.h"
#include "config/configuration.h"
#include "config/file_locations.h"
#include "model/slot_table.h"
#include "support/loaded.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

using namespace velmora;

namespace {

struct BoxCase {
    const char *name;
    std::string loaded; // GBK bytes from the file
    std::optional<QString> edit; // the text the user leaves in the box, if any
    std::string saved;
};

class LoadedBytesTest : public ::testing::TestWithParam<BoxCase> { };

TEST_P(LoadedBytesTest, SavesWhatTheBoxHolds)
{
    const BoxCase &c = GetParam();
    QLineEdit box;
    LoadedBytes loaded;
    loaded.show(&box, c.loaded);
    if (c.edit)
        box.setText(*c.edit);
    EXPECT_EQ(loaded.bytesToSave(&box), c.saved);
}

INSTANTIATE_TEST_SUITE_P(Boxes, LoadedBytesTest,
    ::testing::Values(
        // Unedited: the file's bytes, even those no character stands for.
        BoxCase { "stray_bytes", "\xFF\xFE\x80\x81", std::nullopt, "\xFF\xFE\x80\x81" },
        BoxCase { "lone_lead_byte_at_the_end", "A5 01\xD6", std::nullopt, "A5 01\xD6" },
        BoxCase { "lead_byte_before_0x7F", "\xD6\x7F 01", std::nullopt, "\xD6\x7F 01" },
        BoxCase { "private_use", "\xAA\xA1\xFE\xFE", std::nullopt, "\xAA\xA1\xFE\xFE" },
        BoxCase { "empty", "", std::nullopt, "" },
        // Edited: what the box shows. U+FFFD is no GBK character.
        BoxCase { "stray_bytes_edited", "\xFF\xFE\x80\x81", QStringLiteral("\uFFFD\uE844\uFFFD 01"),
            "?\xFE\x80? 01" },
        BoxCase { "edited_back_to_what_it_showed", "\xFF 01", QStringLiteral("\uFFFD 01"), "\xFF 01" },
        BoxCase { "typed_what_gbk_cannot_hold", "01", QStringLiteral("01 \uD55C"), "01 ?" },
        BoxCase { "emptied", "\xFF", QString(), "" },
        BoxCase { "private_use_typed", "", QStringLiteral("\uE000"), "\xAA\xA1" }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LoadedBytes, BoxNeverLoadedSavesItsText)
{
    QLineEdit box(QStringLiteral("中 \uD55C"));
    EXPECT_EQ(LoadedBytes().bytesToSave(&box), "\xD6\xD0 ?");
}

TEST(LoadedBytes, ALaterLoadReplacesTheEarlier)
{
    QLineEdit box;
    LoadedBytes loaded;
    loaded.show(&box, "\xFF");
    loaded.show(&box, "\xFE");
    EXPECT_EQ(loaded.bytesToSave(&box), "\xFE");
}

// The window with its automatic file in a folder of its own.
class LoadedBytesWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString automaticFile() const { return automaticConfigPath(QDir::toNativeSeparators(m_dir.path())); }
    std::filesystem::path fsAutomaticFile() const
    {
        return std::filesystem::path(automaticFile().toStdU16String());
    }
    QByteArray fileBytes() const
    {
        QFile file(automaticFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(automaticFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    MainWindow &open()
    {
        m_window = std::make_unique<MainWindow>(
            MainWindowOptions { QDir::toNativeSeparators(m_dir.path()), [](int) { return QString(); } });
        return *m_window;
    }
    void close() { m_window.reset(); }
    // The saved boxes in the order of fields().
    std::vector<QLineEdit *> boxes() const
    {
        const WindowControls &ui = m_window->controls();
        std::vector<QLineEdit *> all { ui.portNumber, ui.baudRate };
        all.insert(all.end(), ui.commandBoxes.begin(), ui.commandBoxes.end());
        return all;
    }
    // Every saved value: the port number, the rate, then the slots.
    static std::vector<std::string *> fields(Configuration &values)
    {
        std::vector<std::string *> all { &values.portNumber, &values.baudRate };
        for (std::string &text : values.commands)
            all.push_back(&text);
        return all;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindow> m_window;
};

// Files as a user or another program left them: a start and a close write
// back every byte. The port number, slot 1 and the handshake slot hold the
// value.
struct FileCase {
    const char *name;
    std::string value;
};

class UntouchedFileTest : public LoadedBytesWindowTest, public ::testing::WithParamInterface<FileCase> { };

TEST_P(UntouchedFileTest, CloseWritesItBackByteForByte)
{
    Configuration values;
    values.portNumber = values.commands[*slotByNumber(1)] = values.commands[SlotTable::handshake()]
        = GetParam().value;
    values.baudRate = "9600";
    ASSERT_TRUE(saveConfiguration(fsAutomaticFile(), values));
    const QByteArray before = fileBytes();

    open();
    close();
    EXPECT_EQ(fileBytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, UntouchedFileTest,
    ::testing::Values(FileCase { "stray_bytes", "\xFF\xFE\x80\x81" },
        FileCase { "lone_lead_byte_at_the_end", "AD 66 \xD6" },
        FileCase { "lead_bytes_before_ascii", "\xD6 1\xD6\x7F" },
        FileCase { "user_defined_areas", "\xA1\x40\xAA\xA1\xF8\xA1\xFE\xFE" },
        FileCase { "other_private_use_codes", "\xA2\xAB\xA4\xF4\xD7\xFA\xFE\x50" },
        FileCase { "euro_sign_and_0xFF", "\x80\xFF\x80" },
        FileCase { "chinese_with_stray_bytes", "\xD6\xD0\xFF\xCE\xC4\x81" }),
    [](const auto &info) { return std::string(info.param.name); });

// Every two-byte code, spread over the 81 boxes: each shows as one
// character, the close writes the file back unchanged, and after an edit
// of every box each value comes back as it was with the edit.
TEST_F(LoadedBytesWindowTest, EveryTwoByteCodeLoadsAndSaves)
{
    Configuration values;
    const std::vector<std::string *> written = fields(values);
    std::size_t entry = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            *written[entry] += static_cast<char>(lead);
            *written[entry] += static_cast<char>(trail);
            entry = (entry + 1) % written.size();
        }
    }
    ASSERT_TRUE(saveConfiguration(fsAutomaticFile(), values));
    const QByteArray before = fileBytes();

    open();
    std::vector<QLineEdit *> shown = boxes();
    for (std::size_t i = 0; i < written.size(); ++i) {
        const QString text = shown[i]->text();
        EXPECT_EQ(std::size_t(text.size()), written[i]->size() / 2) << "entry " << i;
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << "entry " << i;
    }
    close();
    EXPECT_EQ(fileBytes(), before);

    open();
    shown = boxes();
    for (QLineEdit *box : shown)
        box->setText(box->text() + QStringLiteral("0"));
    close();
    Configuration saved = test::loadedValues(fsAutomaticFile());
    const std::vector<std::string *> back = fields(saved);
    for (std::size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(*back[i], *written[i] + "0") << "entry " << i;
}

} // namespace
