#include "library/library_search.h"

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

struct Step {
    const char *text;
    std::optional<DeviceGroup> group;
    const char *ids; // the hits' ids, space-separated
};

// One search object through a sequence of keys, so that narrowing from the
// last hits and widening again are both exercised.
TEST(LibrarySearch, NarrowsAsKeysAreTypedAndWidensAgainWhenTheyAreTakenBack)
{
    const std::vector<DeviceEntry> entries {
        entryOf(
            "epson-escvp21", DeviceGroup::Projector, "Epson", { QStringLiteral("EH-TW7100") }, "ESC/VP21"),
        entryOf("epson-amp", DeviceGroup::Amplifier, "Epson", {}, "ASCII"),
        entryOf("benq", DeviceGroup::Projector, "BenQ", { QStringLiteral("W1070"), QStringLiteral("HT3550") },
            "*key=value#"),
        entryOf("local", DeviceGroup::Sequencer, "本地厂", { QStringLiteral("八路时序器") }, ""),
    };
    std::vector<const DeviceEntry *> pointers;
    for (const DeviceEntry &entry : entries)
        pointers.push_back(&entry);
    LibrarySearch search(pointers);
    const std::vector<Step> steps {
        { "", std::nullopt, "epson-escvp21 epson-amp benq local" },
        { "e", std::nullopt, "epson-escvp21 epson-amp benq local" }, // "local" by its id
        { "ep", std::nullopt, "epson-escvp21 epson-amp" }, { "EPS", std::nullopt, "epson-escvp21 epson-amp" },
        { "eps ", std::nullopt, "epson-escvp21 epson-amp" }, { "eps tw", std::nullopt, "epson-escvp21" },
        { "eps", std::nullopt, "epson-escvp21 epson-amp" }, // taken back
        { "eps", DeviceGroup::Amplifier, "epson-amp" }, { "", DeviceGroup::Projector, "epson-escvp21 benq" },
        { "3550", DeviceGroup::Projector, "benq" }, { "=value", std::nullopt, "benq" },
        { "时序", std::nullopt, "local" }, { "son-eh", std::nullopt, "" }, // no word spans two fields
        { "son\tEH", std::nullopt, "epson-escvp21" }, // any blank parts words
    };
    for (const Step &step : steps) {
        QStringList ids;
        for (std::size_t i : search.find(QString::fromUtf8(step.text), step.group))
            ids << entries[i].id;
        EXPECT_EQ(ids.join(QLatin1Char(' ')), QString::fromUtf8(step.ids)) << step.text;
    }
}

} // namespace
} // namespace velmora
