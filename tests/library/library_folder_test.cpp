// A library kept as a folder a team shares: one file per entry, every
// *.json file read, one lock for the folder; the base revision an entry was
// made from, and the conflicts it shows; what `library check` finds.

#include "config/file_locations.h"
#include "library/library_check.h"
#include "library/library_folder.h"
#include "library/library_merge.h"
#include "library/library_store.h"
#include "texts/library_texts.h"

#include "config/scratch_folder.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Builds a command from a slot number, its hex text and an optional notation, leaving the last
// three fields default-constructed. Both strings go through Latin-1, so only single-byte text
// belongs here.
EntryCommand commandWith(int slot, const char *hex, const char *notation = "")
{
    return { slotByNumber(slot), QString::fromLatin1(hex), QString::fromLatin1(notation), {}, {}, {} };
}

// Makes a small projector entry with one model, one source and two commands (slot 17 with hex 01,
// slot 18 with hex 02). Later tests rely on these exact values, for example the base column of the
// conflict lines shows 01 and 02.
DeviceEntry entryOf(const char *id, const char *maker, const char *model)
{
    DeviceEntry entry;
    entry.id = QString::fromUtf8(id);
    entry.group = DeviceGroup::Projector;
    entry.maker = QString::fromUtf8(maker);
    entry.models = { QString::fromUtf8(model) };
    entry.sources = { { QStringLiteral("手册"), {}, {} } };
    entry.commands = { commandWith(17, "01"), commandWith(18, "02") };
    return entry;
}

// Creates or truncates the file and writes exactly these bytes. An ASSERT inside a void helper
// returns only from the helper, so the calling test carries on even if the open failed.
void writeFile(const fs::path &file, const QByteArray &bytes)
{
    QFile out(textOfPath(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(bytes);
}

// Gives an empty array for a file that cannot be opened instead of failing.
QByteArray readFile(const fs::path &file)
{
    QFile in(textOfPath(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Lists only the .json names directly inside the folder and sorts them as std::string bytes, so
// the result does not depend on directory order. In that order the UTF-8 bytes of Chinese names
// come after ASCII ones, which is why the expected lists below end with them.
std::vector<std::string> jsonFiles(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &item : fs::directory_iterator(folder)) {
        if (item.path().extension() == ".json")
            names.push_back(textOfPath(item.path().filename()).toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Three saves give three files. Then a hand-written file holding two entries is changed in place
// while another entry's file keeps its bytes.
TEST(LibraryFolder, EachEntryGoesToAFileOfItsOwnAndOnlyAChangedEntrysFileIsWritten)
{
    test::ScratchFolder scratch;
    const fs::path folder = scratch.path() / "team";
    // The folder does not exist yet, and isLibraryFolder still accepts it. The first save must
    // create it, since jsonFiles later iterates it.
    ASSERT_TRUE(isLibraryFolder(folder)) << "a place not there yet without .json is a folder";
    ASSERT_TRUE(updateUserLibrary(folder, putEntry(entryOf("a", "Epson", "EH-TW7100"))).ok());
    // A blank and a slash in the model each become one hyphen in the expected name
    // 爱普生-EH-TW-7100.json.
    ASSERT_TRUE(updateUserLibrary(folder, putEntry(entryOf("b", "爱普生", "EH TW/7100"))).ok());
    // The same maker and model again (another protocol, say): a name of its own.
    ASSERT_TRUE(updateUserLibrary(folder, putEntry(entryOf("c", "epson", "eh-tw7100"))).ok());
    // Entry c differs from a only in letter case. It gets its own name with a -2 suffix instead of
    // reusing a's file, and its own lower case is kept.
    EXPECT_EQ(jsonFiles(folder),
        (std::vector<std::string> {
            "Epson-EH-TW7100.json", "epson-eh-tw7100-2.json", "爱普生-EH-TW-7100.json" }));

    // A file copied in by hand, with two entries, counts as well.
    LibraryContent two;
    two.entries = { entryOf("d", "Sony", "VPL-VW270"), entryOf("e", "Sony", "VPL-VW590") };
    // A file with any .json name counts as part of the library, even when it holds more than one
    // entry.
    writeFile(folder / "sony.json", writeLibrary(two));
    // Snapshot taken to prove that saving an entry from another file leaves this file
    // byte-for-byte alone.
    const QByteArray untouched = readFile(folder / "Epson-EH-TW7100.json");

    DeviceEntry changed = entryOf("e", "Sony", "VPL-VW590");
    changed.revision = 2;
    changed.commands[0].hex = QStringLiteral("11");
    // putEntry has to find e inside sony.json rather than give it a file of its own.
    ASSERT_TRUE(updateUserLibrary(folder, putEntry(changed)).ok());
    const auto back = loadUserLibrary(folder);
    ASSERT_TRUE(back.ok());
    // Five entries: a, b and c from their own files, and d and e from sony.json.
    EXPECT_EQ(back.value().entries.size(), 5U);
    EXPECT_EQ(back.value().find(QStringLiteral("e"))->revision, 2);
    // The change went into the file it came from, beside its neighbour.
    const auto sony = readLibraryFile(folder / "sony.json");
    ASSERT_TRUE(sony.ok());
    ASSERT_EQ(sony.value().entries.size(), 2U);
    // e keeps its place after d in that file and equals the changed entry field for field.
    EXPECT_EQ(sony.value().entries[1], changed);
    EXPECT_EQ(readFile(folder / "Epson-EH-TW7100.json"), untouched);
    // Four files: the three made above plus sony.json.
    EXPECT_EQ(jsonFiles(folder).size(), 4U) << "no file for an entry that has one";
}

// One file-name case: the maker and model given, the names already taken in the folder, and the
// name expected.
struct NameCase {
    const char *maker;
    const char *model;
    std::vector<const char *> taken;
    const char *name;
};

TEST(LibraryFolder, AnEntrysFileNameIsSafeAndFree)
{
    // Characters outside the allowed set become hyphens and a trailing + is dropped. Path parts
    // such as .. cannot climb out of the folder. An empty maker and model fall back to the id,
    // with its blank turned into a hyphen. A reserved device name gets a -1 suffix. Taken names
    // match regardless of case, so with -x and -X-2 taken the next free name is -X-3.
    const std::vector<NameCase> cases {
        { "Epson", "EH-TW7100", {}, "Epson-EH-TW7100.json" },
        { "明基", "W1070+", {}, "明基-W1070.json" },
        { "..", "../../etc/passwd", {}, "etc-passwd.json" },
        { "A:B", "C*D?\"<>|", {}, "A-B-C-D.json" },
        { "", "", {}, "the-id.json" }, // nothing of maker and model: the id
        { "", "CON", {}, "CON-1.json" }, // a device name on Windows
        { "Epson", "X", { "EPSON-x.json", "epson-X-2.json" }, "Epson-X-3.json" },
    };
    for (const NameCase &c : cases) {
        // Every case uses the id "the id", which appears in the name only when maker and model
        // yield nothing.
        DeviceEntry entry = entryOf("the id", c.maker, c.model);
        std::vector<QString> taken;
        for (const char *name : c.taken)
            taken.push_back(QString::fromUtf8(name));
        EXPECT_EQ(entryFileName(entry, taken), QString::fromUtf8(c.name)) << c.maker << " " << c.model;
    }
}

TEST(LibraryFolder, ABrokenFileHidesOnlyItsEntriesIsNamedWithItsPlaceAndStopsSaves)
{
    test::ScratchFolder scratch;
    const fs::path &folder = scratch.path();
    ASSERT_TRUE(updateUserLibrary(folder, putEntry(entryOf("a", "Epson", "X"))).ok());
    // The fourth line holds a bare word, so this is not valid JSON. The error text must point at
    // that line.
    writeFile(folder / "broken.json",
        "{\n  \"format\": \"velmora-device-library\",\n  \"version\": 1,\n  oops\n}\n");
    std::vector<LibraryError> faults;
    // Reading still succeeds. It lists only the entries of readable files and reports the broken
    // file through faults.
    const auto listed = readUserLibrary(folder, faults);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed.value().entries.size(), 1U);
    ASSERT_EQ(faults.size(), 1U);
    const QString text = libraryErrorText(faults[0]);
    EXPECT_TRUE(text.contains(QStringLiteral("broken.json"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第 4 行"))) << text.toStdString();

    // The broken file could hold the entry a save would add: nothing is written.
    const QByteArray before = readFile(folder / "Epson-X.json");
    // A save into a folder holding an unreadable file fails as Unreadable and names that file,
    // because that file might already hold the entry being saved.
    const auto saved = updateUserLibrary(folder, putEntry(entryOf("b", "Sony", "Y")));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.reason().kind, LibrarySaveError::Kind::Unreadable);
    EXPECT_EQ(saved.reason().path.filename(), fs::path("broken.json"));
    // Unlike readUserLibrary, loadUserLibrary fails outright while any file is unreadable.
    EXPECT_FALSE(loadUserLibrary(folder).ok());
    EXPECT_EQ(readFile(folder / "Epson-X.json"), before);
    // Still only the first entry's file and broken.json: the refused save made no file for b.
    EXPECT_EQ(jsonFiles(folder).size(), 2U);

    // An id two files hold (a copy git merged in) is a fault of the second.
    fs::remove(folder / "broken.json");
    // The copy repeats id a. The fault is expected on copy.json, with the message pointing at the
    // file that already holds the id.
    fs::copy_file(folder / "Epson-X.json", folder / "copy.json");
    faults.clear();
    ASSERT_TRUE(readUserLibrary(folder, faults).ok());
    ASSERT_EQ(faults.size(), 1U);
    EXPECT_EQ(faults[0].kind, LibraryError::Kind::DuplicateId);
    // The expected message is the copy's display path, a full-width colon, then a sentence naming
    // the id and the other file's display path.
    EXPECT_EQ(libraryErrorText(faults[0]).toStdString(),
        displayPath(folder / "copy.json").toStdString() + "：编号“a”已在 "
            + displayPath(folder / "Epson-X.json").toStdString() + " 中");
}

TEST(LibraryFolder, SavesAtTheSameTimeOfDifferentEntriesLoseNothing)
{
    test::ScratchFolder scratch;
    const fs::path &folder = scratch.path();
    // Three threads each save four different entries, twelve in all.
    constexpr int kWriters = 3;
    constexpr int kEach = 4;
    std::atomic<int> failures = 0;
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i) {
                // Ids w0-0 through w2-3 are all distinct, and each id is also the model, so every
                // entry's file name is distinct too.
                const QByteArray id = QStringLiteral("w%1-%2").arg(w).arg(i).toUtf8();
                // A save whose result tests false counts as a failure. The counts below also check
                // that no thread's write overwrote another's entry.
                if (!updateUserLibrary(
                        folder, putEntry(entryOf(id.constData(), "Maker", id.constData())), 30000))
                    ++failures;
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(failures, 0);
    const auto back = loadUserLibrary(folder);
    ASSERT_TRUE(back.ok());
    // Twelve entries in twelve files, none lost.
    EXPECT_EQ(back.value().entries.size(), std::size_t(kWriters * kEach));
    EXPECT_EQ(jsonFiles(folder).size(), std::size_t(kWriters * kEach));
}

TEST(BaseRevision, IsWrittenReadAndOptionalAndLowerThanTheRevision)
{
    DeviceEntry entry = entryOf("a", "Epson", "X");
    entry.revision = 5;
    entry.base = 3;
    LibraryContent content;
    content.entries.push_back(entry);
    const QByteArray text = writeLibrary(content);
    // The writer emits base as a plain number followed by a comma, that is, with another key after
    // it.
    EXPECT_TRUE(text.contains("\"base\": 3,"));
    const auto back = parseLibrary(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().entries[0].base, 3);
    // basedOn returns base itself when it is set.
    EXPECT_EQ(back.value().entries[0].basedOn(), 3);

    // An older file has none: the revision before stands for it.
    content.entries[0].base.reset();
    const auto older = parseLibrary(writeLibrary(content));
    ASSERT_TRUE(older.ok());
    EXPECT_FALSE(writeLibrary(content).contains("\"base\""));
    EXPECT_EQ(older.value().entries[0].basedOn(), 4);

    QByteArray wrong = text;
    // A base equal to the revision (5 of 5) is refused as BadValue, and the error's path names the
    // base field.
    wrong.replace("\"base\": 3", "\"base\": 5");
    const auto refused = parseLibrary(wrong);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason().kind, LibraryError::Kind::BadValue);
    EXPECT_EQ(refused.reason().path, QStringLiteral("base"));
}

TEST(BaseRevision, ASaveRecordsTheRevisionItWasMadeFrom)
{
    test::ScratchFolder scratch;
    // updateUserLibrary and loadUserLibrary also take this single-file path, not only a folder.
    const fs::path file = userLibraryFile(scratch.path());
    const DeviceEntry first = entryOf("a", "Epson", "X");
    ASSERT_TRUE(updateUserLibrary(file, putRevision(first, std::nullopt)).ok());
    DeviceEntry next = first;
    next.revision = 2;
    next.commands[0].hex = QStringLiteral("11");
    // Saving next as made from first records first's revision as base, which the check below
    // expects to be 1.
    ASSERT_TRUE(updateUserLibrary(file, putRevision(next, first)).ok());
    const auto back = loadUserLibrary(file);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value().entries[0].base, 1);
}

// Theirs and yours, both made from revision 2 (the base): theirs changed
// 电源开, yours changed 电源关, and both changed HDMI1 differently.
// One entry that two people changed apart from revision 2: theirs the
// first and third commands, yours the second and third.
DeviceEntry divergenceBase()
{
    // Revision 2 with a third command, at slot 25 (hex 03), which the conflict lines show as
    // HDMI1.
    DeviceEntry base = entryOf("a", "Epson", "X");
    base.revision = 2;
    base.commands.push_back(commandWith(25, "03"));
    return base;
}

// slotA is an index into commands, not a slot number. The copy becomes revision 3 made from 2,
// with the command at slotA and always the one at index 2 changed, so both sides touch index 2.
DeviceEntry divergedFrom(const DeviceEntry &base, int slotA, const char *hexA, const char *hexC)
{
    DeviceEntry next = base;
    next.revision = 3;
    next.base = 2;
    next.commands[std::size_t(slotA)].hex = QString::fromUtf8(hexA);
    next.commands[2].hex = QString::fromUtf8(hexC);
    return next;
}

// theirs changes index 0 to 10 and index 2 to 30. yours changes index 1 to 20 and index 2 to 33.
// Only index 2 was changed by both.
struct Divergence {
    DeviceEntry base = divergenceBase();
    DeviceEntry theirs = divergedFrom(base, 0, "10", "30");
    DeviceEntry yours = divergedFrom(base, 1, "20", "33");
};

TEST(Conflict, IsShownCommandByCommandAndResolvedOnlyWithAPickForWhatBothChanged)
{
    const Divergence d;
    EXPECT_TRUE(conflicts(d.theirs, d.yours));
    const EntryConflict conflict = describeConflict(d.theirs, d.yours, d.base);
    // Each line shows base, theirs and yours. A command only one side changed names the side
    // taken; the one both changed has no such note.
    const QStringList expected { QStringLiteral(
                                     "  电源开：基础 01 ｜ 对方 10 ｜ 你的 01（只有对方改动，取对方的）"),
        QStringLiteral("  电源关：基础 02 ｜ 对方 02 ｜ 你的 20（只有你改动，取你的）"),
        QStringLiteral("  HDMI1：基础 03 ｜ 对方 30 ｜ 你的 33") };
    EXPECT_EQ(conflictLines(conflict), expected);

    ConflictPicks picks;
    // Only slot 25 lacks a pick, since the other two resolve themselves.
    ASSERT_EQ(unpicked(conflict, picks).size(), 1U);
    picks.bySlot[slotByNumber(25)] = Pick::Yours;
    EXPECT_TRUE(unpicked(conflict, picks).empty());
    const DeviceEntry merged = resolveConflict(conflict, picks);
    // The merge is theirs' revision plus one (3 + 1 = 4) and records 3 as its base.
    EXPECT_EQ(merged.revision, 4);
    EXPECT_EQ(merged.base, 3);
    EXPECT_EQ(merged.command(*slotByNumber(17))->hex, QStringLiteral("10"));
    EXPECT_EQ(merged.command(*slotByNumber(18))->hex, QStringLiteral("20"));
    EXPECT_EQ(merged.command(*slotByNumber(25))->hex, QStringLiteral("33"));

    // Written only over the revision it was made against.
    LibraryContent library;
    library.entries.push_back(d.theirs);
    // The change applies to a library that still holds exactly theirs. An empty optional means
    // success, and the entry is replaced in place.
    EXPECT_FALSE(resolvedChange(merged, d.theirs)(library).has_value());
    EXPECT_EQ(library.entries[0], merged);
    // The second run finds merged, not theirs, so it is refused as Changed instead of overwriting.
    const auto again = resolvedChange(merged, d.theirs)(library);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->kind, LibrarySaveError::Kind::Changed);

    // Both kept: yours under a free id, theirs as it was.
    LibraryContent both;
    // a-2 is already taken by another entry, so keptApart must pass over it.
    both.entries = { d.theirs, entryOf("a-2", "Other", "Y") };
    EXPECT_FALSE(resolvedChange(keptApart(d.yours, both), d.theirs)(both).has_value());
    ASSERT_EQ(both.entries.size(), 3U);
    EXPECT_EQ(both.entries[0], d.theirs);
    // yours is appended under the first free id, a-3, starting again at revision 1, while theirs
    // stays first and unchanged.
    EXPECT_EQ(both.entries[2].id, QStringLiteral("a-3"));
    EXPECT_EQ(both.entries[2].revision, 1);
}

TEST(Conflict, AnImportMadeFromAnOlderRevisionNeverReplacesTheNewer)
{
    struct Case {
        const char *name;
        int revision;
        std::optional<int> base;
        ImportStep::Kind kind;
    };
    // The library holds revision 3.
    const std::vector<Case> cases {
        { "madeFromIt", 4, 3, ImportStep::Kind::Differs },
        { "olderFileOneAbove", 4, std::nullopt, ImportStep::Kind::Differs },
        { "sameNumberMadeApart", 3, 2, ImportStep::Kind::Conflict },
        { "olderFileSameNumber", 3, std::nullopt, ImportStep::Kind::Conflict },
        { "higherFromAnOlderOne", 5, 2, ImportStep::Kind::Conflict },
        { "lower", 2, std::nullopt, ImportStep::Kind::Older },
    };
    // Each case changes the first command's hex to 11, so the hex after the import shows whether
    // the entry was replaced. With the library at 3: one above, whether made from 3 or with no
    // base, is Differs; the same number or a base below 3 is Conflict; lower is Older.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LibraryContent library;
        library.entries.push_back(entryOf("a", "Epson", "X"));
        library.entries[0].revision = 3;
        LibraryContent incoming = library;
        incoming.entries[0].revision = c.revision;
        incoming.entries[0].base = c.base;
        incoming.entries[0].commands[0].hex = QStringLiteral("11");
        const std::vector<ImportStep> plan = planImport(library, incoming);
        EXPECT_EQ(plan[0].kind, c.kind);
        // The id is confirmed in every case. Conflict and Older steps still leave 01 without
        // reporting an error.
        ASSERT_FALSE(importChange(plan, { QStringLiteral("a") })(library).has_value());
        EXPECT_EQ(library.entries[0].commands[0].hex,
            c.kind == ImportStep::Kind::Differs ? QStringLiteral("11") : QStringLiteral("01"));
    }
}

TEST(Check, FindsWhatAReviewerWouldReject)
{
    test::ScratchFolder scratch;
    const fs::path &folder = scratch.path();
    DeviceEntry good = entryOf("good", "Epson", "EH-TW7100");
    good.commands = { commandWith(17, "50 57 52 20 4F 4E 0D", "PWR ON<CR>") };
    // The same bytes for the same model, written with other case and a blank instead of a hyphen,
    // are expected as SameBytes on copy alone, not on good.
    DeviceEntry copy = good; // another id, the same bytes for the same model (written another way)
    copy.id = QStringLiteral("copy");
    copy.models = { QStringLiteral("eh tw7100") };
    DeviceEntry wrong = entryOf("wrong", "Sony", "A");
    wrong.commands
        = { commandWith(17, "50 57 52 20 4F 46 0D", "PWR ON<CR>"), commandWith(18, "01", "<BOGUS>") };
    DeviceEntry bare = entryOf("bare", "Sony", "B");
    bare.models.clear();
    bare.sources.clear();
    DeviceEntry marked = entryOf("marked", "Sony", "C");
    // Three marks: one whose hex 09 no longer matches slot 17's 01, one for HDMI2, a slot the
    // entry has no command in, and one for 电源关 whose 02 still matches. Only the first two are
    // expected as StaleMark.
    marked.log = { { QStringLiteral("2026-12-01"), QStringLiteral("电源开"), MarkResult::Works, {}, {}, {},
                       QStringLiteral("09"), {} },
        { QStringLiteral("2026-12-02"), QStringLiteral("HDMI2"), MarkResult::Works, {}, {}, {}, {}, {} },
        { QStringLiteral("2026-12-03"), QStringLiteral("电源关"), MarkResult::Works, {}, {}, {},
            QStringLiteral("02"), {} } };
    for (const DeviceEntry &entry : { good, copy, wrong, bare, marked })
        ASSERT_TRUE(updateUserLibrary(folder, putEntry(entry)).ok());
    // Broken JSON, found as Unreadable with no entry id or slot, hence the lone blank in its
    // expected key.
    writeFile(folder / "zz-broken.json", "{ \"format\": \"velmora-device-library\", \"version\": 1, ]");

    std::vector<std::pair<CheckFinding::Kind, QString>> found;
    // Each finding is reduced to its kind and "id slot". Both lists are sorted before comparing,
    // so the order of findings does not matter.
    for (const CheckFinding &finding : checkLibrary(folder))
        found.emplace_back(finding.kind, finding.entryId + QLatin1Char(' ') + finding.slot);
    using Kind = CheckFinding::Kind;
    const std::vector<std::pair<CheckFinding::Kind, QString>> expected {
        { Kind::Unreadable, QStringLiteral(" ") },
        { Kind::SameBytes, QStringLiteral("copy ") },
        { Kind::NotationDiffers, QStringLiteral("wrong 电源开") },
        { Kind::NotationUnreadable, QStringLiteral("wrong 电源关") },
        { Kind::NoSource, QStringLiteral("bare ") },
        { Kind::NoModel, QStringLiteral("bare ") },
        { Kind::StaleMark, QStringLiteral("marked 电源开") },
        { Kind::StaleMark, QStringLiteral("marked HDMI2") },
    };
    std::sort(found.begin(), found.end());
    std::vector<std::pair<CheckFinding::Kind, QString>> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(found, sorted);

    // The starter set is what a reviewer accepts.
    test::ScratchFolder clean;
    const fs::path file = clean.path() / "starter.json";
    // A Qt resource path: the starter set is read from the program's compiled-in resources, not
    // from disk.
    QFile starter(QStringLiteral(":/velmora/library/starter.json"));
    ASSERT_TRUE(starter.open(QIODevice::ReadOnly));
    writeFile(file, starter.readAll());
    // checkLibrary also takes a single file, and the starter set must give no finding at all.
    EXPECT_TRUE(checkLibrary(file).empty());
}

} // namespace
} // namespace velmora
