/*
 * Tests the device library's storage: the compiled-in starter library, the user's library file and
 * the view that merges the two. Most tests make a library file in a scratch folder and change it
 * only through updateUserLibrary with an edit such as putEntry, putRevision, replaceEntry or
 * appendMark. They then read the file back with loadUserLibrary or readLibraryFile. Together the
 * tests check three things: each save re-reads the file under a lock so that other writers'
 * entries and marks survive, a refused or failed save leaves the file's bytes as they were, and
 * every failure carries a kind and a text that names its cause.
 */
#include "config/file_locations.h"
#include "library/library_import.h"
#include "library/library_store.h"
#include "library/library_trust.h"
#include "model/command_notation.h"
#include "model/command_notation_text.h"
#include "texts/library_texts.h"

#include "config/scratch_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLockFile>

#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// Builds a minimal amplifier entry with the given id and a single command on slot 21; tests tell
// entries apart by changing its id, revision or maker.
DeviceEntry entryNamed(const QString &id)
{
    DeviceEntry entry;
    entry.id = id;
    entry.group = DeviceGroup::Amplifier;
    entry.maker = QStringLiteral("Maker");
    // The command has hex only and an empty notation, so nothing would cross-check it against a
    // manual's writing.
    entry.commands.push_back({ slotByNumber(21), QStringLiteral("50 4F 0D"), {}, {}, {}, {} });
    return entry;
}

// The resource must parse, and writeLibrary of the parsed content must reproduce its exact bytes;
// starterLibrary() must hold as many entries as that parse, each with sources, models, commands
// and an empty log.
TEST(StarterLibrary, IsCompiledInWrittenAsTheWriterWritesItAndEveryEntryKeepsItsSources)
{
    QFile file(QStringLiteral(":/velmora/library/starter.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto parsed = parseLibrary(bytes);
    ASSERT_TRUE(parsed.ok()) << libraryErrorText(parsed.reason()).toStdString();
    // Kept in the written form, so that a change to it diffs line by line.
    EXPECT_EQ(writeLibrary(parsed.value()), bytes);
    // starterLibrary() is compared with the parsed resource only by count, so each of its entries
    // is checked on its own fields below.
    const LibraryContent &starter = starterLibrary();
    ASSERT_EQ(starter.entries.size(), parsed.value().entries.size());
    std::set<DeviceGroup> groups;
    for (const DeviceEntry &entry : starter.entries) {
        SCOPED_TRACE(entry.id.toStdString());
        groups.insert(entry.group);
        EXPECT_FALSE(entry.sources.empty());
        EXPECT_FALSE(entry.models.isEmpty());
        EXPECT_FALSE(entry.commands.empty());
        // With no marks, entryTrust falls back to Reference, which the next line requires of every
        // starter entry.
        EXPECT_TRUE(entry.log.empty()) << "a starter entry is never proven";
        EXPECT_EQ(entryTrust(entry).level, Trust::Level::Reference);
        for (const EntryCommand &command : entry.commands) {
            // A command with no notation is given as hex only and has nothing to compare against.
            if (command.notation.isEmpty())
                continue;
            // The manual's writing and the bytes say the same thing.
            const CommandBuild build = buildCommand(utf16View(command.notation), InputNotation::Mixed);
            EXPECT_TRUE(build.errors.empty()) << command.notation.toStdString();
            // The stored hex must equal formatHexText's output exactly, so its spacing and case
            // have to match the formatter's, not just its byte values.
            EXPECT_EQ(QString::fromStdString(formatHexText(build.bytes)), command.hex)
                << command.notation.toStdString();
        }
    }
    // A set counts distinct groups, so this holds however many entries each group has.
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
    // Each test gets its own folder, so the library file starts absent.
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    // The file name is fixed and non-ASCII, so path handling must carry it through unchanged.
    EXPECT_EQ(file.filename(), std::filesystem::path(u8"设备库.json"));
    // A missing file loads as an empty library, not as an error.
    const auto empty = loadUserLibrary(file);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.value().entries.empty());
}

// Each updateUserLibrary reads the current file, applies its edit and writes it back. Replacing
// "a" with revision 2 after "b" was added therefore keeps "b" as well.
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
    // The content a save returns is the content it wrote, so a caller can use it without loading
    // the file again.
    EXPECT_EQ(back.value().entries, saved.value().entries);
}

// Three threads each add five entries and five marks to "shared". The end state must hold 1 + 3×5
// = 16 entries and 15 marks on "shared", which happens only if every read-modify-write ran alone
// under the lock.
TEST(UserLibrary, SavesAtTheSameTimeLoseNoEntryAndNoMark)
{
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("shared")))).ok());
    constexpr int kWriters = 3;
    constexpr int kEach = 5;
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    // Atomic because all three threads increment it.
    std::atomic<int> failures = 0;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                const QString id = QStringLiteral("w%1-%2").arg(w).arg(i);
                if (!updateUserLibrary(file, putEntry(entryNamed(id)), 30000).ok())
                    ++failures;
                // The fourth field is the mark's model, as the trust tests show; setting it to the
                // writer's id makes each of the 15 marks distinct.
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
    // Bytes that do not parse make the save fail as Unreadable, and the file is not replaced by a
    // fresh library.
    test::writeBytes(file, "{ not a library");
    const auto overInvalid = updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("a"))));
    ASSERT_FALSE(overInvalid.ok());
    EXPECT_EQ(overInvalid.reason().kind, LibrarySaveError::Kind::Unreadable);
    EXPECT_EQ(test::readBytes(file), "{ not a library");

    // Removing the file makes the second half start from a missing file, which a save creates.
    std::filesystem::remove(file);
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("a")))).ok());
    const std::string before = test::readBytes(file);
    // appendMark for an id the file does not hold refuses as its edit's result, and then nothing
    // is written.
    const auto markOfNone = updateUserLibrary(file, appendMark(QStringLiteral("none"), {}));
    ASSERT_FALSE(markOfNone.ok());
    EXPECT_EQ(markOfNone.reason().kind, LibrarySaveError::Kind::Refused);
    EXPECT_EQ(test::readBytes(file), before);
}

// A save begun on one state of an entry finds another under the lock: an
// import or another program's save came in between. Writing then would
// replace a newer revision by an older one's next; a mark added meanwhile
// is no change of the entry and stays.
struct RaceCase {
    // Used as the test name's suffix by the generator at the end of the instantiation.
    const char *name;
    bool userHadIt; // the user's library held the entry when the save began
    std::optional<int> meanwhile; // the revision written meanwhile; none: only a mark; 0: removed
    // Whether the save of revision 3 is expected to succeed.
    bool saved;
    int onDisk; // the revision on disk afterwards
};

class SaveRace : public testing::TestWithParam<RaceCase> { };

// Entry "x" is read at revision 2, another writer acts, and then revision 3 is saved with
// putRevision against the entry as read. The save may go through only if the disk still holds that
// entry, apart from its marks.
TEST_P(SaveRace, IsRefusedWhenTheEntryChangedAndKeepsMarksOtherwise)
{
    const RaceCase &c = GetParam();
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    DeviceEntry read = entryNamed(QStringLiteral("x"));
    read.revision = 2;
    if (c.userHadIt) {
        ASSERT_TRUE(updateUserLibrary(file, putEntry(read)).ok());
    }
    // Another program, between this save's read and its lock.
    const VerificationMark mark { QStringLiteral("2026-12-13"), QStringLiteral("电源开"), MarkResult::Works,
        QStringLiteral("AV-1"), {}, {}, {}, {} };
    // With no revision written meanwhile, only a mark is appended; the one such case has the
    // user's library hold "x".
    if (!c.meanwhile) {
        ASSERT_TRUE(updateUserLibrary(file, appendMark(read.id, mark)).ok());
    } else if (*c.meanwhile == 0) {
        // An edit that returns no error is accepted. This one drops every entry and adds "other",
        // which is how a removal of "x" is staged.
        ASSERT_TRUE(updateUserLibrary(file, [](LibraryContent &content) -> std::optional<LibrarySaveError> {
            content.entries.clear();
            content.entries.push_back(entryNamed(QStringLiteral("other")));
            return std::nullopt;
        }).ok());
    } else {
        // Same id with another maker: in sameRevisionOtherContent the revision stays 2, so the
        // check must compare content, not only revision numbers.
        DeviceEntry imported = read;
        imported.revision = *c.meanwhile;
        imported.maker = QStringLiteral("Imported");
        ASSERT_TRUE(updateUserLibrary(file, putEntry(imported)).ok());
    }
    // Snapshot to show that a refused save writes nothing.
    const std::string between = test::readBytes(file);

    DeviceEntry next = read;
    next.revision = 3;
    next.commands.front().hex = QStringLiteral("50 4F 46 0D");
    const auto saved
        = updateUserLibrary(file, putRevision(next, c.userHadIt ? std::optional(read) : std::nullopt));
    EXPECT_EQ(saved.ok(), c.saved);
    const auto back = loadUserLibrary(file);
    ASSERT_TRUE(back.ok());
    const DeviceEntry *now = back.value().find(read.id);
    // An absent entry counts as revision 0, which is the onDisk value of entryRemoved.
    EXPECT_EQ(now ? now->revision : 0, c.onDisk);
    if (c.saved) {
        ASSERT_NE(now, nullptr);
        // In onlyAMarkAdded, revision 3 goes to disk and the mark made in between moves onto it.
        EXPECT_EQ(now->log, std::vector<VerificationMark> { mark }) << "the mark made meanwhile stays";
        return;
    }
    EXPECT_EQ(test::readBytes(file), between);
    EXPECT_EQ(saved.reason().kind, LibrarySaveError::Kind::Changed);
    const QString said = librarySaveErrorText(saved.reason());
    // When an entry remains, the text must give its revision and a command for showing it; after a
    // removal (0) neither is checked.
    if (c.onDisk > 0) {
        EXPECT_TRUE(said.contains(QStringLiteral("第 %1 版").arg(c.onDisk))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("velmora-cli library show x"))) << said.toStdString();
    }
}

// For example higherRevisionImported: the user read revision 2, an import wrote 5, the save of 3
// is refused and 5 stays.
INSTANTIATE_TEST_SUITE_P(Cases, SaveRace,
    testing::Values(RaceCase { "higherRevisionImported", true, 5, false, 5 },
        RaceCase { "sameRevisionOtherContent", true, 2, false, 2 },
        RaceCase { "firstRevisionSavedElsewhere", false, 5, false, 5 },
        RaceCase { "entryRemoved", true, 0, false, 0 },
        RaceCase { "onlyAMarkAdded", true, std::nullopt, true, 3 }),
    [](const testing::TestParamInfo<RaceCase> &info) { return std::string(info.param.name); });

// Delete, rename and copy of the user's own entries: each replaces the entry
// as read, so an entry another program changed meanwhile is left, and a
// new id never takes another entry's place.
struct ReplaceCase {
    const char *name;
    bool hadBase; // the change replaces an entry ("x" as read)
    const char *nextId; // nullptr: a delete
    const char *meanwhileMaker; // another program's revision of "x" between read and save; nullptr: none
    // The kind of refusal expected; none when the change should succeed.
    std::optional<LibrarySaveError::Kind> refused;
    std::vector<const char *> idsAfter; // on disk, in order
};

class ReplaceEntry : public testing::TestWithParam<ReplaceCase> { };

// Writes "x" and "y", marks "x", and may let another writer put revision 2 of "x" with another
// maker. It then applies replaceEntry with "x" as read (none for a copy) and the next entry (none
// for a delete).
TEST_P(ReplaceEntry, ChangesOnlyTheEntryAsReadAndNeverTakesAnotherId)
{
    const ReplaceCase &c = GetParam();
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    const DeviceEntry read = entryNamed(QStringLiteral("x"));
    ASSERT_TRUE(updateUserLibrary(file, putEntry(read)).ok());
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("y")))).ok());
    // A test send marked meanwhile is no change of the entry: it stays.
    const VerificationMark mark { QStringLiteral("2026-12-13"), QStringLiteral("电源开"), MarkResult::Works,
        {}, {}, {}, {}, {} };
    // The mark is added in every case, so a successful rename can show that the mark moved with
    // the entry.
    ASSERT_TRUE(updateUserLibrary(file, appendMark(read.id, mark)).ok());
    if (c.meanwhileMaker) {
        DeviceEntry other = read;
        other.revision = 2;
        other.maker = QString::fromUtf8(c.meanwhileMaker);
        // The changed revision and maker make the disk differ from the entry as read, so a delete
        // or rename of it is refused as Changed.
        ASSERT_TRUE(updateUserLibrary(file, putEntry(other)).ok());
    }
    const std::string between = test::readBytes(file);
    std::optional<DeviceEntry> next;
    if (c.nextId) {
        // next starts from the entry as read, whose log is empty; only its id and maker change.
        next = read;
        next->id = QString::fromUtf8(c.nextId);
        next->maker = QStringLiteral("Renamed");
    }
    const auto saved
        = updateUserLibrary(file, replaceEntry(c.hadBase ? std::optional(read) : std::nullopt, next));
    ASSERT_EQ(saved.ok(), !c.refused);
    if (c.refused) {
        EXPECT_EQ(saved.reason().kind, *c.refused);
        EXPECT_EQ(test::readBytes(file), between) << "a refused change writes nothing";
        return;
    }
    const auto back = loadUserLibrary(file);
    ASSERT_TRUE(back.ok());
    std::vector<std::string> ids;
    for (const DeviceEntry &entry : back.value().entries)
        ids.push_back(entry.id.toStdString());
    // Order matters: a rename keeps the entry's place (z before y), while a copy goes to the end.
    EXPECT_EQ(ids, std::vector<std::string>(c.idsAfter.begin(), c.idsAfter.end()));
    if (c.nextId && c.hadBase) {
        const DeviceEntry *renamed = back.value().find(QString::fromUtf8(c.nextId));
        ASSERT_NE(renamed, nullptr);
        EXPECT_EQ(renamed->maker, QStringLiteral("Renamed"));
        // next was built from an entry with no marks, yet the renamed entry on disk keeps the mark
        // made meanwhile.
        EXPECT_EQ(renamed->log, std::vector<VerificationMark> { mark }) << "the mark made meanwhile stays";
    }
}

// For example renameOntoAnotherEntry renames "x" to "y", which exists, so the change fails as
// IdTaken; copyOntoAnotherEntry fails the same way with no base.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceEntry,
    testing::Values(ReplaceCase { "deleted", true, nullptr, nullptr, std::nullopt, { "y" } },
        ReplaceCase { "renamedInPlace", true, "z", nullptr, std::nullopt, { "z", "y" } },
        ReplaceCase { "makerChangedSameId", true, "x", nullptr, std::nullopt, { "x", "y" } },
        ReplaceCase { "copied", false, "z", nullptr, std::nullopt, { "x", "y", "z" } },
        ReplaceCase { "deleteOfAChangedEntry", true, nullptr, "Other", LibrarySaveError::Kind::Changed, {} },
        ReplaceCase { "renameOfAChangedEntry", true, "z", "Other", LibrarySaveError::Kind::Changed, {} },
        ReplaceCase { "renameOntoAnotherEntry", true, "y", nullptr, LibrarySaveError::Kind::IdTaken, {} },
        ReplaceCase { "copyOntoAnotherEntry", false, "y", nullptr, LibrarySaveError::Kind::IdTaken, {} }),
    [](const testing::TestParamInfo<ReplaceCase> &info) { return std::string(info.param.name); });

// Only "y" is on disk, so the base "x" is not found: the delete is refused as Changed and reports
// revision 0 for the absent entry.
TEST(UserLibrary, ADeleteOfAnEntryGoneMeanwhileIsRefused)
{
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    const DeviceEntry read = entryNamed(QStringLiteral("x"));
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("y")))).ok());
    const auto saved = updateUserLibrary(file, replaceEntry(read, std::nullopt));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.reason().kind, LibrarySaveError::Kind::Changed);
    EXPECT_EQ(saved.reason().revision, 0);
}

// The starter entry passed as a third argument lets the first mark create a user copy that holds
// it. The second mark finds that copy, so the file ends with one entry and two marks.
TEST(UserLibrary, AMarkForAStarterEntryGoesWithACopyAndOtherwiseToTheUsersEntry)
{
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    const DeviceEntry starter = entryNamed(QStringLiteral("s"));
    VerificationMark mark { QStringLiteral("2026-12-13"), QStringLiteral("电源开"), MarkResult::Works, {}, {},
        {}, {}, {} };
    ASSERT_TRUE(updateUserLibrary(file, appendMark(starter.id, mark, starter)).ok());
    mark.result = MarkResult::Fails;
    ASSERT_TRUE(updateUserLibrary(file, appendMark(starter.id, mark, starter)).ok());
    const auto back = loadUserLibrary(file);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back.value().entries.size(), 1U);
    EXPECT_EQ(back.value().entries.front().log.size(), 2U);
}

// libraryView lists the user's entries first, then the starter entries whose id the user lacks.
// The starter "b" is hidden by the user's "b", giving 2 + 2 = 4 entries.
TEST(UserLibrary, TheListIsTheUsersEntriesThenTheStarterEntriesTheyDoNotStandFor)
{
    LibraryContent user;
    user.entries = { entryNamed(QStringLiteral("b")), entryNamed(QStringLiteral("mine")) };
    LibraryContent starter;
    starter.entries = { entryNamed(QStringLiteral("a")), entryNamed(QStringLiteral("b")),
        entryNamed(QStringLiteral("c")) };
    const LibraryView view = libraryView(user, starter);
    ASSERT_EQ(view.entries.size(), 4U);
    EXPECT_EQ(view.userCount, 2U);
    // The view holds addresses into user and starter, so it must not outlive them.
    EXPECT_EQ(view.entries[0], &user.entries[0]);
    EXPECT_EQ(view.entries[1], &user.entries[1]);
    EXPECT_EQ(view.entries[2], &starter.entries[0]);
    EXPECT_EQ(view.entries[3], &starter.entries[2]);
}

// A team's shared library linked into the settings folder: saves and
// exports change the shared file, and the link stays a link.
TEST(UserLibrary, ALinkedLibraryIsWrittenThroughItsLink)
{
    test::ScratchFolder folder;
    namespace fs = std::filesystem;
    const fs::path shared = folder.path() / "team" / "shared.json";
    fs::create_directories(shared.parent_path());
    // Saving empty content creates the shared file the link will point to.
    ASSERT_TRUE(writeLibraryFile(shared, {}).ok());
    const auto file = userLibraryFile(folder.path() / "settings");
    fs::create_directories(file.parent_path());
    std::error_code error;
    // The target is relative, so it resolves from the link's own folder.
    fs::create_symlink(fs::path("..") / "team" / "shared.json", file, error);
    // Platforms or users that cannot make links skip the rest of the test.
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();

    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("a")))).ok());
    // The settings path is still a link, so the save wrote through to its target rather than
    // replacing the link with a file.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    const auto sharedNow = readLibraryFile(shared);
    ASSERT_TRUE(sharedNow.ok());
    EXPECT_NE(sharedNow.value().find(QStringLiteral("a")), nullptr);

    // A dangling link gets its file made; an export through a link too.
    const fs::path later = folder.path() / "team" / "later.json";
    const fs::path dangling = folder.path() / "dangling.json";
    // The target does not exist yet; the save must create it as a regular file and leave the link
    // in place.
    fs::create_symlink(later, dangling);
    ASSERT_TRUE(updateUserLibrary(dangling, putEntry(entryNamed(QStringLiteral("b")))).ok());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(later)));
    const fs::path exported = folder.path() / "export.json";
    fs::create_symlink(shared, exported);
    LibraryContent one;
    one.entries.push_back(entryNamed(QStringLiteral("e")));
    // An export through a link writes exactly writeLibrary's bytes into the shared file.
    ASSERT_TRUE(writeLibraryFile(exported, one).ok());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(exported)));
    EXPECT_EQ(test::readBytes(shared), writeLibrary(one).toStdString());

    const fs::path loop = folder.path() / "loop.json";
    // A link to itself; the save fails with a LinkLoop file error.
    fs::create_symlink(loop, loop);
    const auto looped = updateUserLibrary(loop, putEntry(entryNamed(QStringLiteral("c"))));
    ASSERT_FALSE(looped.ok());
    EXPECT_EQ(looped.reason().file.kind, FileError::Kind::LinkLoop);
}

// The lock's own failure decides the words: a program that holds it is
// named; a folder that takes no lock file says why.
TEST(UserLibrary, ALockThatCannotBeTakenSaysWhy)
{
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("a")))).ok());
    {
        // A lock taken by this process on the file's path plus ".lock" stands for another holder.
        // A save with wait 0 returns Locked with this process's pid, and the text names it.
        QLockFile held(textOfPath(file) + QStringLiteral(".lock"));
        ASSERT_TRUE(held.tryLock(0));
        const auto busy = updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("b"))), 0);
        ASSERT_FALSE(busy.ok());
        EXPECT_EQ(busy.reason().kind, LibrarySaveError::Kind::Locked);
        EXPECT_EQ(busy.reason().holder.pid, QCoreApplication::applicationPid());
        const QString said = librarySaveErrorText(busy.reason());
        EXPECT_TRUE(said.contains(QStringLiteral("进程 %1").arg(QCoreApplication::applicationPid())))
            << said.toStdString();
    }
    namespace fs = std::filesystem;
    const fs::path closed = folder.path() / "closed";
    fs::create_directories(closed);
    // Owner may read and enter but not write, so creating the lock file fails: this is LockFailed,
    // not Locked.
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec);
    const fs::path probe = closed / "probe";
    // If a file can still be created here, the folder cannot refuse the lock and the second half
    // is skipped after the first has run.
    if (std::ofstream(probe).is_open())
        GTEST_SKIP() << "this user writes into read-only folders (root)";
    const auto refused
        = updateUserLibrary(closed / "设备库.json", putEntry(entryNamed(QStringLiteral("b"))), 0);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason().kind, LibrarySaveError::Kind::LockFailed);
    EXPECT_TRUE(librarySaveErrorText(refused.reason()).contains(QStringLiteral("没有权限")))
        << librarySaveErrorText(refused.reason()).toStdString();
}

// Builds LockFailed errors by hand for three system error codes. Each text must name its cause and
// never use the wording for another program holding the lock.
TEST(UserLibrary, ALockFileRefusedByTheDiskIsToldInItsOwnWords)
{
    struct Case {
        std::errc system;
        const char *said;
    };
    for (const Case &c : { Case { std::errc::read_only_file_system, "文件系统为只读" },
             Case { std::errc::no_space_on_device, "磁盘空间不足" },
             Case { std::errc::permission_denied, "没有权限" } }) {
        LibrarySaveError error;
        error.kind = LibrarySaveError::Kind::LockFailed;
        error.path = std::filesystem::path("/srv/velmora/设备库.json.lock");
        error.file = FileError { FileError::Kind::WriteFailed, std::make_error_code(c.system) };
        const QString said = librarySaveErrorText(error);
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("另一个程序"))) << said.toStdString();
    }
}

TEST(UserLibrary, ALeftoverCopyThatBlocksSavesIsNamedWithWhatToDo)
{
    test::ScratchFolder folder;
    const auto file = userLibraryFile(folder.path());
    ASSERT_TRUE(updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("a")))).ok());
    // A kept copy next to the file makes later saves fail; the error text must give the copy's
    // displayed path and say what to do with it.
    test::writeBytes(keptCopyPathFor(file), test::readBytes(file));
    const auto blocked = updateUserLibrary(file, putEntry(entryNamed(QStringLiteral("b"))));
    ASSERT_FALSE(blocked.ok());
    const QString said = librarySaveErrorText(blocked.reason());
    EXPECT_TRUE(said.contains(displayPath(keptCopyPathFor(file)))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("删除该副本"))) << said.toStdString();
}

} // namespace
} // namespace velmora
