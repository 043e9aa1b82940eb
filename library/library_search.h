#pragma once

// Searching entries as the user types: every word of the text must occur in
// the entry's maker (by any of its names, Chinese or not), one of its
// models, its protocol or its id, or fall within one of its model patterns
// or ranges; the whole text with its blanks dropped may also name a model of
// a pattern or range ("VPL-VW 270"). Texts are compared folded (letter case,
// full-width forms, blanks and hyphens ignored). A group may narrow the
// search further. Texts are folded once when the search is built, and a
// text that extends the last one searches only the last one's hits, so that
// each key typed into a large library costs little. When nothing matches,
// the entries whose maker or model is nearest to what was typed are offered.

#include "library/device_entry.h"
#include "library/model_names.h"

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

    // The places of at most `count` entries (of the group, if one) whose
    // maker or model is a few edits from the text's words, nearest first;
    // none when nothing is near.
    std::vector<std::size_t> nearest(
        const QString &text, std::optional<DeviceGroup> group = std::nullopt, std::size_t count = 5) const;

private:
    bool matches(std::size_t entry, const QStringList &words, const QString &joined) const;

    struct Folded {
        QString text; // every field, one per line
        std::vector<ModelForm> forms; // the models that stand for families
        QStringList names; // the maker's names and the models, for the nearest
    };
    std::vector<Folded> m_folded;
    std::vector<DeviceGroup> m_groups;
    QString m_lastText;
    std::optional<DeviceGroup> m_lastGroup;
    std::vector<std::size_t> m_hits;
    bool m_searched = false;
};

} // namespace velmora
