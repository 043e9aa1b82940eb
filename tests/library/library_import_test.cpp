/*
 * Tests how an incoming library file is planned and applied against the user's library, and how
 * chosen entries are exported. Each parameterised case edits a copy of one library entry into the
 * incoming entry. It then checks the step's kind, the full text of importStepLines, and what the
 * library holds after importChange with or without that id confirmed. Another test changes the
 * library between planning and applying and expects the whole change to be refused. The export
 * test picks entries by id across libraries in order and writes a file that reads back equal.
 */
#include "library/library_import.h"
#include "texts/library_texts.h"

#include "config/scratch_folder.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

// Like the folder tests' helper but without a notation. The hex goes through Latin-1.
EntryCommand commandOf(int slot, const char *hex)
{
    return { slotByNumber(slot), QString::fromLatin1(hex), {}, {}, {}, {} };
}

// A mark that 电源开 works. Marks built here differ only in their date.
VerificationMark markOf(const char *date)
{
    return { QString::fromLatin1(date), QStringLiteral("电源开"), MarkResult::Works, {}, {}, {}, {}, {} };
}

// The library's entry: a projector at revision 2 with one proof.
DeviceEntry present()
{
    DeviceEntry entry;
    entry.id = QStringLiteral("p");
    entry.revision = 2;
    entry.group = DeviceGroup::Projector;
    entry.maker = QStringLiteral("Maker");
    // Slots 17, 18 and 25 appear in the expected lines as 电源开, 电源关 and HDMI1.
    entry.commands = { commandOf(17, "01"), commandOf(18, "02"), commandOf(25, "03") };
    entry.log = { markOf("2026-12-01") };
    return entry;
}

struct ImportCase {
    const char *name;
    std::function<void(DeviceEntry &)> edit; // turns the present entry into the incoming one
    ImportStep::Kind kind;
    std::vector<const char *> lines; // importStepLines, in full
    // Whether the incoming id is passed to importChange as confirmed.
    bool confirm;
    const char *powerOnAfter; // 电源开's hex in the library after the import
    std::size_t marksAfter;
};

// gtest uses this to print a parameter, so a failing case shows its name instead of raw bytes.
void PrintTo(const ImportCase &c, std::ostream *out)
{
    *out << c.name;
}

class ImportPlan : public testing::TestWithParam<ImportCase> { };

TEST_P(ImportPlan, ShowsWhatChangesAndReplacesOnlyWhatWasConfirmed)
{
    LibraryContent library;
    library.entries.push_back(present());
    LibraryContent incoming;
    incoming.entries.push_back(present());
    GetParam().edit(incoming.entries[0]);

    const std::vector<ImportStep> plan = planImport(library, incoming);
    ASSERT_EQ(plan.size(), 1U);
    EXPECT_EQ(plan[0].kind, GetParam().kind);
    QStringList expected;
    for (const char *line : GetParam().lines)
        expected << QString::fromUtf8(line);
    EXPECT_EQ(importStepLines(plan[0]), expected);

    // Only the incoming id is ever confirmed, so a step is replaced only when its own case asks
    // for it.
    const QStringList confirmed = GetParam().confirm ? QStringList { plan[0].incoming.id } : QStringList {};
    // Every case applies without error. Whether the entry changed shows only in the hex and mark
    // count below.
    ASSERT_FALSE(importChange(plan, confirmed)(library).has_value());
    const DeviceEntry *after = library.find(plan[0].incoming.id);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->command(*slotByNumber(17))->hex, QString::fromLatin1(GetParam().powerOnAfter));
    EXPECT_EQ(after->log.size(), GetParam().marksAfter);
    // A New step adds an entry beside the present one, so the single-entry check is skipped for
    // it.
    if (plan[0].kind != ImportStep::Kind::New) {
        EXPECT_EQ(library.entries.size(), 1U) << "an import never adds a second entry of one id";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportPlan,
    testing::Values(
        ImportCase { "newEntry", [](DeviceEntry &e) { e.id = QStringLiteral("q"); }, ImportStep::Kind::New,
            { "新条目 q  投影机  Maker：3 条指令，验证记录新增 1 条" }, false, "01", 1 },
        ImportCase { "identical", [](DeviceEntry &) {}, ImportStep::Kind::Identical, { "相同 p：没有变化" },
            true, "01", 1 },
        ImportCase { "onlySpacing", [](DeviceEntry &e) { e.commands[0].hex = QStringLiteral("0 1"); },
            ImportStep::Kind::Identical, { "相同 p：没有变化" }, true, "01", 1 },
        ImportCase { "higherRevisionConfirmed",
            [](DeviceEntry &e) {
                e.revision = 3;
                e.maker = QStringLiteral("Other");
                // Slot 17 changed, slot 25 dropped and slot 26 added. The lines mark these with *,
                // - and +, followed by the revision and maker changes, and the added mark is
                // counted in the header line.
                e.commands = { commandOf(17, "11"), commandOf(18, "02"), commandOf(26, "04") };
                e.log.push_back(markOf("2026-12-05"));
            },
            ImportStep::Kind::Differs,
            { "有变化 p（修订 2 → 3）：确认后替换，验证记录新增 1 条", "  * 电源开：01 → 11", "  - HDMI1：03",
                "  + HDMI2：04", "  * 修订：2 → 3", "  * 厂商：Maker → Other" },
            true, "11", 2 },
        ImportCase { "higherRevisionNotConfirmed",
            [](DeviceEntry &e) {
                e.revision = 3;
                // The same kind of change left unconfirmed keeps 01 and the single mark.
                e.commands[0].hex = QStringLiteral("11");
            },
            ImportStep::Kind::Differs,
            { "有变化 p（修订 2 → 3）：确认后替换", "  * 电源开：01 → 11", "  * 修订：2 → 3" }, false, "01",
            1 },
        // Two revisions 2 made apart: neither is the other's next.
        ImportCase { "sameRevisionOtherWords",
            [](DeviceEntry &e) {
                // The bytes stay the same and only the notation changes, yet two revision 2s made
                // apart are a Conflict. With no base in the file, the line shows it made from 2 −
                // 1 = 1.
                e.commands[0].notation = QStringLiteral("\\x01");
                e.log.clear(); // the file's log lacks the proof: the proof stays
            },
            ImportStep::Kind::Conflict,
            { "冲突 p（文件中的修订 2 基于修订 1，库中已是修订 2）：双方各自改动，不替换库中的条目",
                "  * 电源开：01（字节相同，说明、来源或备注有变化）" },
            true, "01", 1 },
        ImportCase { "lowerRevisionEvenConfirmed",
            [](DeviceEntry &e) {
                // A lower revision is Older and is never written, even when confirmed.
                e.revision = 1;
                e.commands[0].hex = QStringLiteral("11");
            },
            ImportStep::Kind::Older,
            { "修订较低 p（文件中为 1，库中为 2）：不替换库中的条目", "  * 电源开：01 → 11",
                "  * 修订：2 → 1" },
            true, "01", 1 }),
    [](const testing::TestParamInfo<ImportCase> &info) { return std::string(info.param.name); });

TEST(ImportPlan, IsRefusedWholeWhenAnEntryChangedBeforeTheSave)
{
    LibraryContent library;
    library.entries.push_back(present());
    LibraryContent incoming;
    incoming.entries.push_back(present());
    incoming.entries[0].revision = 3;
    incoming.entries[0].commands[0].hex = QStringLiteral("11");
    // The plan is made while the library still holds revision 2.
    const auto plan = planImport(library, incoming);
    // Meanwhile another program saved a revision 3 of its own: replacing it
    // would lose what the installer never saw.
    library.entries[0].revision = 3;
    // Another save moves the library to revision 3 after planning. Applying the plan would now
    // drop this 22.
    library.entries[0].commands[1].hex = QStringLiteral("22");
    const DeviceEntry meanwhile = library.entries[0];
    const auto refused = importChange(plan, { QStringLiteral("p") })(library);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->kind, LibrarySaveError::Kind::Changed);
    // The refusal reports the revision now found in the library, and the entry is left exactly as
    // the other save wrote it.
    EXPECT_EQ(refused->revision, 3);
    EXPECT_EQ(library.entries[0], meanwhile);
}

TEST(Export, WritesTheChosenEntriesFromTheFirstLibraryThatHoldsThem)
{
    LibraryContent user;
    user.entries.push_back(present());
    LibraryContent starter;
    DeviceEntry other = present();
    other.id = QStringLiteral("s");
    starter.entries.push_back(other);
    DeviceEntry shadowed = present();
    shadowed.maker = QStringLiteral("starter's");
    starter.entries.push_back(shadowed);

    QStringList missing;
    // Libraries are searched in the order given. p is found in user first, so the starter's copy
    // with another maker is skipped, and x, found in neither, goes to missing.
    const LibraryContent chosen = chooseEntries(
        { &user, &starter }, { QStringLiteral("s"), QStringLiteral("p"), QStringLiteral("x") }, missing);
    EXPECT_EQ(missing, QStringList { QStringLiteral("x") });
    ASSERT_EQ(chosen.entries.size(), 2U);
    // Chosen entries follow the order the ids were asked in: s before p.
    EXPECT_EQ(chosen.entries[0].id, QStringLiteral("s"));
    EXPECT_EQ(chosen.entries[1].maker, QStringLiteral("Maker"));

    test::ScratchFolder folder;
    ASSERT_TRUE(writeLibraryFile(folder / "out.json", chosen).ok());
    const auto back = readLibraryFile(folder / "out.json");
    ASSERT_TRUE(back.ok());
    // Written and read back, the entries compare equal, order included.
    EXPECT_EQ(back.value().entries, chosen.entries);
}

} // namespace
} // namespace velmora
