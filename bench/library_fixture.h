#pragma once

// A device library of 10 000 made-up entries, as the library benchmarks read
// and search it: ten makers (one Chinese), four groups, three models each
// (and some model patterns and ranges) and every slot of the entry's group
// filled.

#include "library/device_entry.h"

#include <QStringList>

#include <array>
#include <random>

namespace velmora::bench {

inline constexpr int kEntries = 10'000;

inline LibraryContent makeLibrary()
{
    const QStringList makers { QStringLiteral("Epson"), QStringLiteral("BenQ"), QStringLiteral("Optoma"),
        QStringLiteral("NEC"), QStringLiteral("Sony"), QStringLiteral("JVC"), QStringLiteral("Denon"),
        QStringLiteral("Yamaha"), QStringLiteral("Oppo"), QStringLiteral("本地厂") };
    const std::array groups { DeviceGroup::Projector, DeviceGroup::Amplifier, DeviceGroup::Player,
        DeviceGroup::Sequencer };
    std::mt19937 random(27);
    LibraryContent content;
    for (int i = 0; i < kEntries; ++i) {
        DeviceEntry entry;
        const QString &maker = makers[int(random() % makers.size())];
        entry.id = maker.toLower() + QStringLiteral("-%1").arg(i);
        entry.maker = maker;
        entry.group = groups[random() % groups.size()];
        const QString prefix = maker.left(2).toUpper();
        for (int m = 0; m < 3; ++m)
            entry.models << QStringLiteral("%1-%2%3").arg(prefix).arg(random() % 10000).arg(m);
        // Families, as installers write them: a pattern in one entry of
        // seven, a range in one of eleven.
        if (i % 7 == 0)
            entry.models << QStringLiteral("%1-%2x").arg(prefix).arg(random() % 1000);
        if (i % 11 == 0) {
            const auto low = int(random() % 500);
            entry.models
                << QStringLiteral("%1-VW%2…%1-VW%3").arg(prefix).arg(low).arg(low + int(random() % 500));
        }
        entry.protocol = QStringLiteral("Protocol %1").arg(random() % 50);
        for (const CommandSlot &slot : SlotTable::all()) {
            if (slot.group == entry.group)
                entry.commands.push_back({ &slot, QStringLiteral("50 57 52 20 4F 4E 0D"),
                    QStringLiteral("PWR ON<CR>"), {}, {}, {} });
        }
        entry.sources.push_back(
            { QStringLiteral("Manual"), QStringLiteral("https://example.com/%1").arg(i), {} });
        entry.notes << QStringLiteral("等待 100 ms");
        content.entries.push_back(std::move(entry));
    }
    return content;
}

} // namespace velmora::bench
