#include "library/library_search.h"
#include "library/maker_names.h"
#include "library/model_names.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace velmora {
namespace {

DeviceEntry entryOf(
    const char *id, DeviceGroup group, const char *maker, QStringList models, const char *protocol)
{
    DeviceEntry entry;
    entry.id = QString::fromUtf8(id);
    entry.group = group;
    entry.maker = QString::fromUtf8(maker);
    entry.models = std::move(models);
    entry.protocol = QString::fromUtf8(protocol);
    return entry;
}

class SearchTest : public ::testing::Test {
protected:
    SearchTest()
    {
        for (const DeviceEntry &entry : m_entries)
            m_pointers.push_back(&entry);
    }

    QString idsOf(const std::vector<std::size_t> &places) const
    {
        QStringList ids;
        for (std::size_t i : places)
            ids << m_entries[i].id;
        return ids.join(QLatin1Char(' '));
    }

    const std::vector<DeviceEntry> m_entries {
        entryOf("epson-escvp21", DeviceGroup::Projector, "Epson",
            { QStringLiteral("EH-TW7100"), QStringLiteral("EB-X9") }, "ESC/VP21"),
        entryOf("epson-amp", DeviceGroup::Amplifier, "Epson", {}, "ASCII"),
        entryOf("benq", DeviceGroup::Projector, "明基", { QStringLiteral("W1070"), QStringLiteral("HT3550") },
            "*key=value#"),
        entryOf("local", DeviceGroup::Sequencer, "本地厂", { QStringLiteral("八路时序器") }, ""),
        entryOf("sony-vpl", DeviceGroup::Projector, "Sony", { QStringLiteral("VPL-VW260…VPL-VW995") }, ""),
        entryOf("oppo", DeviceGroup::Player, "Oppo",
            { QStringLiteral("BDP-83"), QStringLiteral("BDP-9x"), QStringLiteral("UDP-20x") }, "#PON"),
        entryOf("acme", DeviceGroup::Player, "Acme", { QStringLiteral("mx-550") }, ""),
    };
    std::vector<const DeviceEntry *> m_pointers;
};

struct Step {
    const char *text;
    std::optional<DeviceGroup> group;
    const char *ids; // the hits' ids, space-separated
};

// One search object through a sequence of keys, so that narrowing from the
// last hits and widening again are both exercised.
TEST_F(SearchTest, NarrowsAsKeysAreTypedAndWidensAgainWhenTheyAreTakenBack)
{
    LibrarySearch search(m_pointers);
    const std::vector<Step> steps {
        { "", std::nullopt, "epson-escvp21 epson-amp benq local sony-vpl oppo acme" },
        { "e", std::nullopt,
            "epson-escvp21 epson-amp benq oppo acme" }, // oppo: a pattern's x takes any letter
        { "ep", std::nullopt, "epson-escvp21 epson-amp" }, { "EPS", std::nullopt, "epson-escvp21 epson-amp" },
        { "eps ", std::nullopt, "epson-escvp21 epson-amp" }, { "eps tw", std::nullopt, "epson-escvp21" },
        { "eps", std::nullopt, "epson-escvp21 epson-amp" }, // taken back
        { "eps", DeviceGroup::Amplifier, "epson-amp" },
        { "", DeviceGroup::Projector, "epson-escvp21 benq sony-vpl" },
        { "3550", DeviceGroup::Projector, "benq" }, { "=value", std::nullopt, "benq" },
        { "时序", std::nullopt, "local" }, { "son-eh", std::nullopt, "" }, // no word spans two fields
        { "son\tEH", std::nullopt, "epson-escvp21" }, // any blank parts words
    };
    for (const Step &step : steps)
        EXPECT_EQ(idsOf(search.find(QString::fromUtf8(step.text), step.group)), QString::fromUtf8(step.ids))
            << step.text;
}

// What an installer types from a label or a maker's name. Each text is also
// typed key by key into one search: narrowing from the last hits must end
// where a fresh search does.
TEST_F(SearchTest, FindsModelsAsLabelledAndMakersByEitherName)
{
    const std::vector<std::pair<const char *, const char *>> cases {
        // A label's forms: case, blanks, hyphens, full width.
        { "EH-TW7100", "epson-escvp21" },
        { "eh tw7100", "epson-escvp21" },
        { "ehtw7100", "epson-escvp21" },
        { "ＥＨ－ＴＷ７１００", "epson-escvp21" },
        { "EH–TW 7100", "epson-escvp21" },
        { "eb-x9", "epson-escvp21" },
        { "eb-a9", "" }, // a capital X is a letter
        // Patterns: x is one letter or digit, anywhere in the model.
        { "UDP-203", "oppo" },
        { "udp 205", "oppo" },
        { "BDP-95", "oppo" },
        { "udp-2030", "" },
        { "mx-550", "acme" },
        { "ma-550", "" }, // lowercase letters: the x is a letter
        // Ranges: a number between the ends, the label's suffix letters after it.
        { "VPL-VW270", "sony-vpl" },
        { "vpl vw 270", "sony-vpl" },
        { "VPL-VW270ES", "sony-vpl" },
        { "vw995", "sony-vpl" },
        { "270", "sony-vpl" },
        { "ｖｐｌ－ｖｗ２７０", "sony-vpl" },
        { "VPL-VW259", "" },
        { "VPL-VW996", "" },
        { "VPL-VW1000", "" },
        { "VPL-VW2701", "" },
        // Makers by either name, whichever the entry was written with.
        { "爱普生", "epson-escvp21 epson-amp" },
        { "索尼", "sony-vpl" },
        { "BenQ", "benq" },
        { "明基", "benq" },
        { "索尼 vw300", "sony-vpl" },
        { "明基 VW300", "" },
    };
    for (const auto &[text, ids] : cases) {
        const QString typed = QString::fromUtf8(text);
        LibrarySearch fresh(m_pointers);
        EXPECT_EQ(idsOf(fresh.find(typed)), QString::fromUtf8(ids)) << text;
        LibrarySearch keyed(m_pointers);
        for (qsizetype n = 1; n < typed.size(); ++n)
            (void)keyed.find(typed.left(n));
        EXPECT_EQ(idsOf(keyed.find(typed)), QString::fromUtf8(ids)) << text << " typed key by key";
    }
}

TEST_F(SearchTest, OffersTheNearestWhenNothingMatches)
{
    const std::vector<std::pair<const char *, const char *>> cases {
        { "EH-TW7101", "epson-escvp21" }, // a typo
        { "EH-TW7100W", "epson-escvp21" }, // a letter more than the entry's model
        { "sonny", "sony-vpl" },
        { "udp-230", "oppo" },
        { "VPL-VW250", "sony-vpl" },
        { "爱普森", "epson-escvp21 epson-amp" },
        { "zzzz", "" },
        { "", "" },
    };
    const LibrarySearch search(m_pointers);
    for (const auto &[text, ids] : cases)
        EXPECT_EQ(idsOf(search.nearest(QString::fromUtf8(text))), QString::fromUtf8(ids)) << text;
    EXPECT_EQ(idsOf(search.nearest(QStringLiteral("EH-TW7101"), DeviceGroup::Player)), QString());
}

TEST(ModelForm, TellsPatternsAndRangesFromModelsAndSaysWhatIsWrongWithARange)
{
    using Kind = ModelForm::Kind;
    using Fault = ModelForm::Fault;
    const std::vector<std::tuple<const char *, Kind, Fault>> cases {
        { "EH-TW7100", Kind::Plain, Fault::None },
        { "EB-X9", Kind::Plain, Fault::None },
        { "mx-550", Kind::Plain, Fault::None },
        { "W 系列", Kind::Plain, Fault::None },
        { "UDP-20x", Kind::Pattern, Fault::None },
        { "xx-100", Kind::Pattern, Fault::None },
        { "VPL-VW260…VPL-VW995", Kind::Range, Fault::None },
        { "VPL-VW260...VPL-VW995", Kind::Range, Fault::None },
        { "VPL-VW260 … VPL-VW995", Kind::Range, Fault::None },
        { "A001…A099", Kind::Range, Fault::None },
        { "VPL-VW260…VPL-VW260", Kind::Range, Fault::None },
        { "ＶＰＬ－ＶＷ２６０…ＶＰＬ－ＶＷ９９５", Kind::Range, Fault::None },
        { "VPL-VW260…", Kind::BadRange, Fault::MissingEnd },
        { "…VPL-VW995", Kind::BadRange, Fault::MissingEnd },
        { "A1…A2…A3", Kind::BadRange, Fault::MissingEnd },
        { "VPL…HW", Kind::BadRange, Fault::NoNumber },
        { "VPL-VW260…VPL-HW995", Kind::BadRange, Fault::DifferentLetters },
        { "VW260ES…VW995", Kind::BadRange, Fault::DifferentLetters },
        { "VPL-VW995…VPL-VW260", Kind::BadRange, Fault::Reversed },
        { "A1…A1234567890123", Kind::BadRange, Fault::TooManyDigits },
    };
    for (const auto &[text, kind, fault] : cases) {
        const ModelForm form = modelForm(QString::fromUtf8(text));
        EXPECT_EQ(form.kind, kind) << text;
        EXPECT_EQ(form.fault, fault) << text;
    }
    // Ends of one width keep it: A050 is in A001…A099, A50 is not.
    const ModelForm fixed = modelForm(QStringLiteral("A001…A099"));
    EXPECT_TRUE(formMatches(fixed, QStringLiteral("a050")));
    EXPECT_FALSE(formMatches(fixed, QStringLiteral("a50")));
    EXPECT_FALSE(formMatches(fixed, QStringLiteral("a100")));
}

TEST(MakerNames, GivesEveryNameOfAKnownMakerInAnyWriting)
{
    EXPECT_EQ(makerNames(QStringLiteral("EPSON")),
        QStringList({ QStringLiteral("Epson"), QStringLiteral("爱普生") }));
    EXPECT_EQ(
        makerNames(QStringLiteral("天龙")), QStringList({ QStringLiteral("Denon"), QStringLiteral("天龙") }));
    EXPECT_EQ(makerNames(QStringLiteral("Ｂｅｎｑ")),
        QStringList({ QStringLiteral("BenQ"), QStringLiteral("明基") }));
    EXPECT_EQ(makerNames(QStringLiteral("本地厂")), QStringList({ QStringLiteral("本地厂") }));
}

} // namespace
} // namespace velmora
