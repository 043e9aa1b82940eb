/*
 * Tests how a device-library entry is laid onto the window's slot texts and how slot texts become
 * an entry again. planApply compares an entry's commands with the current texts and returns the
 * changes, the subset of changes that replace other text, the merged texts, the index of the
 * entry's rate and warnings about its line. entryFromGroup and revisionFromGroup go the other way:
 * they take one device group's slot texts, normalise the hex, set aside what is no command, and
 * for a revision carry over the id, the log and the notations. The projector() entry serves both
 * directions.
 */
#include "library/library_apply.h"
#include "library/library_trust.h"
#include "texts/library_texts.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// A projector entry with commands for slots 17, 18 and 25; only slot 17 has a notation, which the
// revision test expects to survive a recapture. The default of 9600 is the rate that the plain9600
// case maps to index 0.
DeviceEntry projector(int baud = 9600)
{
    DeviceEntry entry;
    entry.id = QStringLiteral("p");
    entry.group = DeviceGroup::Projector;
    entry.line.baud = baud;
    entry.commands = { { slotByNumber(17), QStringLiteral("50 57 52 20 4F 4E 0D"),
                           QStringLiteral("PWR ON<CR>"), {}, {}, {} },
        { slotByNumber(18), QStringLiteral("50 57 52 20 4F 46 46 0D"), {}, {}, {}, {} },
        { slotByNumber(25), QStringLiteral("53 30 0D"), {}, {}, {}, {} } };
    return entry;
}

// Slot 17 holds the entry's bytes spaced differently, so planApply treats it as unchanged. Slot 23
// keeps its text because the entry has nothing for it, and slot 54 belongs to another group. Slot
// 18 held other text, so it is both a change and an overwrite; slot 25 was empty, so it is a
// change whose before is empty but not an overwrite.
TEST(ApplyEntry, FillsTheGroupAndListsOnlyTheBoxesThatHeldAnotherCommand)
{
    SlotTexts current;
    current[*slotByNumber(17)] = "5057522 04F4E0D"; // the same bytes, spaced otherwise
    current[*slotByNumber(18)] = "AA BB"; // another command
    current[*slotByNumber(23)] = "CC"; // VGA1: the entry has none
    current[*slotByNumber(54)] = "DD"; // the amplifier's HDMI1
    const ApplyPlan plan = planApply(projector(), current);

    ASSERT_EQ(plan.changes.size(), 2U);
    EXPECT_EQ(plan.changes[0].slot->number, 18);
    EXPECT_EQ(plan.changes[1].slot->number, 25);
    EXPECT_EQ(plan.changes[1].before, "");
    ASSERT_EQ(plan.overwrites.size(), 1U);
    EXPECT_EQ(plan.overwrites[0].before, "AA BB");
    EXPECT_EQ(plan.overwrites[0].after, "50 57 52 20 4F 46 46 0D");

    // The planned texts are the current ones with only slots 18 and 25 replaced, so slot 17 keeps
    // its own spacing.
    SlotTexts expected = current;
    expected[*slotByNumber(18)] = "50 57 52 20 4F 46 46 0D";
    expected[*slotByNumber(25)] = "53 30 0D";
    EXPECT_EQ(plan.texts, expected);
}

// rateIndex is the position the line's baud takes in the port-rate choices, or nullopt when that
// rate is not offered; warnings are in the order planApply reports them.
struct LineCase {
    const char *name;
    LineSettings line;
    std::optional<int> rateIndex;
    std::vector<LineWarning> warnings;
    const char *firstWarning; // a piece of the first warning's words
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LineCase &c, std::ostream *out)
{
    *out << c.name;
}

class ApplyLine : public testing::TestWithParam<LineCase> { };

TEST_P(ApplyLine, GivesTheRateIndexAndWarnsOfWhatAPortCannotRun)
{
    // Only the line varies between cases; planning against empty texts leaves the commands out of
    // the result.
    DeviceEntry entry = projector();
    entry.line = GetParam().line;
    const ApplyPlan plan = planApply(entry, {});
    EXPECT_EQ(plan.rateIndex, GetParam().rateIndex);
    EXPECT_EQ(plan.warnings, GetParam().warnings);
    // Only the first warning's words are checked, rendered with the entry's line so that values
    // such as the rate can appear in them.
    if (!plan.warnings.empty()) {
        const QString words = lineWarningText(plan.warnings[0], entry.line);
        EXPECT_TRUE(words.contains(QString::fromUtf8(GetParam().firstWarning))) << words.toStdString();
    }
}

// In these cases 9600 maps to index 0, 38400 to 2 and 115200 to 3, while 57600 and 4800 get no
// index and a Baud warning. Even or odd parity, 7 data bits and 4 stop bits each warn; 8 data bits
// and 2 stop bits do not. In "everything" the warnings come as Parity, DataBits, StopBits, Baud.
// The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, ApplyLine,
    testing::Values(LineCase { "plain9600", { 9600, 8, Parity::None, 2, {} }, 0, {}, "" },
        LineCase { "plain115200", { 115200, 8, Parity::None, 2, {} }, 3, {}, "" },
        LineCase {
            "sonyEvenParity", { 38400, 8, Parity::Even, 2, {} }, 2, { LineWarning::Parity }, "偶校验" },
        LineCase {
            "rate57600", { 57600, 8, Parity::None, 2, {} }, std::nullopt, { LineWarning::Baud }, "57600" },
        LineCase { "everything", { 4800, 7, Parity::Odd, 4, {} }, std::nullopt,
            { LineWarning::Parity, LineWarning::DataBits, LineWarning::StopBits, LineWarning::Baud },
            "奇校验" }),
    [](const testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

// Only Player slots are captured, so slot 17 of another group is ignored. Slot 28 comes out spaced
// as pairs. Slots 19 (lower case), 29 (spaces alone) and 30 (21 bytes) are all reported as
// skipped, in slot order.
TEST(SaveGroup, TakesTheGroupsCommandsAndNamesTheOnesThatAreNoCommand)
{
    SlotTexts texts;
    texts[*slotByNumber(19)] = "23504f4e0d"; // lower case: a box would not take it
    texts[*slotByNumber(20)] = "23 50 4F 46 0D";
    texts[*slotByNumber(28)] = "234E55500D";
    texts[*slotByNumber(29)] = "   "; // spaces alone: no command, nothing to name
    texts[*slotByNumber(30)] = "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14"; // 21 bytes
    texts[*slotByNumber(17)] = "01"; // another group
    EntryIdentity identity;
    identity.maker = QStringLiteral("Oppo");
    identity.models = { QStringLiteral("UDP-203") };
    const GroupCapture captured = entryFromGroup(texts, DeviceGroup::Player, identity);

    // The id begins with the maker and model in lower case joined by hyphens; the check at the end
    // shows that a second capture of the same texts gets another id, and a new entry starts at
    // revision 1.
    EXPECT_TRUE(captured.entry.id.startsWith(QStringLiteral("oppo-udp-203-")))
        << captured.entry.id.toStdString();
    EXPECT_EQ(captured.entry.revision, 1);
    ASSERT_EQ(captured.entry.commands.size(), 2U);
    EXPECT_EQ(captured.entry.commands[0].hex, QStringLiteral("23 50 4F 46 0D"));
    EXPECT_EQ(captured.entry.commands[1].hex, QStringLiteral("23 4E 55 50 0D"));
    std::vector<int> skipped;
    for (const CommandSlot *slot : captured.skipped)
        skipped.push_back(slot->number);
    EXPECT_EQ(skipped, (std::vector<int> { 19, 29, 30 }));
    EXPECT_NE(entryFromGroup(texts, DeviceGroup::Player, identity).entry.id, captured.entry.id);
}

// revisionFromGroup keeps the id, raises the revision from 4 to 5 and copies the log unchanged.
// Slot 17's text equals the old bytes once the space is dropped, so its notation is kept.
TEST(SaveGroup, ANewRevisionKeepsTheIdTheLogAndTheWordsOfUnchangedCommands)
{
    DeviceEntry old = projector();
    old.revision = 4;
    // A log mark names the command by its group name, a result of Works, and the hex that was
    // tested; commandTrust compares that hex with the entry's current bytes for the slot.
    old.log.push_back({ QStringLiteral("2026-12-01"), QStringLiteral("电源开"), MarkResult::Works, {}, {}, {},
        QStringLiteral("50 57 52 20 4F 4E 0D"), {} });
    old.log.push_back({ QStringLiteral("2026-12-01"), QStringLiteral("HDMI1"), MarkResult::Works, {}, {}, {},
        QStringLiteral("53 30 0D"), {} });
    SlotTexts texts;
    texts[*slotByNumber(17)] = "50575220 4F4E0D";
    texts[*slotByNumber(25)] = "53 31 0D"; // changed
    const GroupCapture captured = revisionFromGroup(texts, old, {});
    const DeviceEntry &entry = captured.entry;
    EXPECT_EQ(entry.id, old.id);
    EXPECT_EQ(entry.revision, 5);
    EXPECT_EQ(entry.log, old.log);
    ASSERT_EQ(entry.commands.size(), 2U);
    EXPECT_EQ(entry.commands[0].notation, QStringLiteral("PWR ON<CR>"));
    EXPECT_EQ(commandTrust(entry, *slotByNumber(17)).level, Trust::Level::Verified);
    // The old proof of HDMI1 was of other bytes.
    EXPECT_EQ(commandTrust(entry, *slotByNumber(25)).level, Trust::Level::Reference);
}

} // namespace
} // namespace velmora
