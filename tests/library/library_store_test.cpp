#include "library/library_store.h"
#include "library/library_trust.h"
#include "model/command_notation.h"
#include "model/command_notation_text.h"
#include "texts/library_texts.h"

#include "config/scratch_folder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>
#include <thread>
#include <vector>

namespace velmora {
namespace {

DeviceEntry entryNamed(const QString &id)
{
    DeviceEntry entry;
    entry.id = id;
    entry.group = DeviceGroup::Amplifier;
    entry.maker = QStringLiteral("Maker");
    entry.commands.push_back({ slotByNumber(21), QStringLiteral("50 4F 0D"), {}, {}, {}, {} });
    return entry;
}

TEST(StarterLibrary, IsCompiledInWrittenAsTheWriterWritesItAndEveryEntryKeepsItsSources)
{
    QFile file(QStringLiteral(":/velmora/library/starter.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto parsed = parseLibrary(bytes);
    ASSERT_TRUE(parsed.ok()) << libraryErrorText(parsed.reason()).toStdString();
    // Kept in the written form, so that a change to it diffs line by line.
    EXPECT_EQ(writeLibrary(parsed.value()), bytes);
    const LibraryContent &starter = starterLibrary();
    ASSERT_EQ(starter.entries.size(), parsed.value().entries.size());
    std::set<DeviceGroup> groups;
    for (const DeviceEntry &entry : starter.entries) {
        SCOPED_TRACE(entry.id.toStdString());
        groups.insert(entry.group);
        EXPECT_FALSE(entry.sources.empty());
        EXPECT_FALSE(entry.models.isEmpty());
        EXPECT_FALSE(entry.commands.empty());
        EXPECT_TRUE(entry.log.empty()) << "a starter entry is never proven";
        EXPECT_EQ(entryTrust(entry).level, Trust::Level::Reference);
        for (const EntryCommand &command : entry.commands) {
            if (command.notation.isEmpty())
                continue;
            // The manual's writing and the bytes say the same thing.
            const CommandBuild build = buildCommand(utf16View(command.notation), InputNotation::Mixed);
            EXPECT_TRUE(build.errors.empty()) << command.notation.toStdString();
            EXPECT_EQ(QString::fromStdString(formatHexText(build.bytes)), command.hex)
                << command.notation.toStdString();
        }
    }
    EXPECT_EQ(groups.size(), 4U); // all but the extension group
    // The one device whose line a device port cannot run says so in its line.
    const DeviceEntry *sony = starter.find(QStringLiteral("sony-vpl-serial"));
    ASSERT_NE(sony, nullptr);
    EXPECT_EQ(sony->line.parity, Parity::Even);
    const DeviceEntry *oppo = starter.find(QStringLiteral("oppo-bdp"));
    ASSERT_NE(oppo, nullptr);
    EXPECT_EQ(oppo->commands.size(), 22U);
}

TEST(UserLibrary, LivesBesideTheConfigurationAndStartsEmpty)
{
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    EXPECT_EQ(file.filename(), std::filesystem::path(u8"设备库.json"));
    const auto empty = loadUserLibrary(file);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().entries.empty());
}

TEST(UserLibrary, ASaveReReadsTheFileSoThatAnEntryAddedMeanwhileStays)
{
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("a")))).ok());
    // Another program adds "b" after this one read the file.
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("b")))).ok());
    DeviceEntry changed = entryNamed(QStringLiteral("a"));
    changed.revision = 2;
    const auto saved = updateUserLibrary(file, putEntry(changed));
    ASSERT_TRUE(saved.ok());
    const auto back = loadUserLibrary(file);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.value().entries.size(), 2U);
    EXPECT_EQ(back.value().find(QStringLiteral("a"))->revision, 2);
    EXPECT_NE(back.value().find(QStringLiteral("b")), nullptr);
    EXPECT_EQ(back.value().entries, saved.value().entries);
}

TEST(UserLibrary, SavesAtTheSameTimeLoseNoEntryAndNoMark)
{
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("shared")))).ok());
    constexpr int kWriters = 3;
    constexpr int kEach = 5;
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    std::atomic<int> failures = 0;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                const QString id = QStringLiteral("w%1-%2").arg(w).arg(i);
                if (!updateUserLibrary(file, putEntry(entryNamed(id)), 30000).ok())
                    ++failures;
                VerificationMark mark { QStringLiteral("2026-12-13"), QStringLiteral("电源开"),
                    MarkResult::Works, id, {}, {}, {}, {} };
                if (!updateUserLibrary(file, appendMark(QStringLiteral("shared"), mark), 30000).ok())
                    ++failures;
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(failures, 0);
    const auto back = loadUserLibrary(file);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().entries.size(), std::size_t(1 + kWriters * kEach));
    EXPECT_EQ(back.value().find(QStringLiteral("shared"))->log.size(), std::size_t(kWriters * kEach));
}

TEST(UserLibrary, AnInvalidFileOnDiskOrARefusedChangeLeavesTheFileAsItWas)
{
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    test::writeBytes(file, "{ not a library");
    const auto overInvalid = updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("a"))));
    ASSERT_FALSE(overInvalid.ok());
    EXPECT_EQ(overInvalid.reason().kind, LibrarySaveError::Kind::Unreadable);
    EXPECT_EQ(test::readBytes(file), "{ not a library");

    std::filesystem::remove(file);
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("a")))).ok());
    const std::string before = test::readBytes(file);
    const auto markOfNone = updateUserLibrary(file, appendMark(QStringLiteral("none"), {}));
    ASSERT_FALSE(markOfNone.ok());
    EXPECT_EQ(markOfNone.reason().kind, LibrarySaveError::Kind::Refused);
    EXPECT_EQ(test::readBytes(file), before);
}

} // namespace
} // namespace velmora
