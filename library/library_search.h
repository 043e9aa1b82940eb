#pragma once

// Searching entries as the user types: every word of the text must occur,
// in any letter case, in the entry's maker, one of its models, its protocol
// or its id; a group may narrow it further. Texts are folded once when the
// search is built, and a text that extends the last one searches only the
// last one's hits, so that each key typed into a large library costs
// little.

#include "library/device_entry.h"

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

class LibrarySearch {
public:
    explicit LibrarySearch(const std::vector<const DeviceEntry *> &entries);

    // The places (in the entries given) of those that match, in order.
    const std::vector<std::size_t> &find(
        const QString &text, std::optional<DeviceGroup> group = std::nullopt);

private:
    std::vector<QString> m_folded;
    std::vector<DeviceGroup> m_groups;
    QString m_lastText;
    std::optional<DeviceGroup> m_lastGroup;
    std::vector<std::size_t> m_hits;
    bool m_searched = false;
};

} // namespace velmora
