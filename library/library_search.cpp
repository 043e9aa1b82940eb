#include "library/library_search.h"

#include <QStringList>

namespace velmora {

LibrarySearch::LibrarySearch(const std::vector<const DeviceEntry *> &entries)
{
    m_folded.reserve(entries.size());
    m_groups.reserve(entries.size());
    for (const DeviceEntry *entry : entries) {
        // One text per entry; the line breaks keep a word from matching
        // across two fields.
        QString text = entry->maker + QLatin1Char('\n') + entry->models.join(QLatin1Char('\n'))
            + QLatin1Char('\n') + entry->protocol + QLatin1Char('\n') + entry->id;
        m_folded.push_back(text.toCaseFolded());
        m_groups.push_back(entry->group);
    }
}

const std::vector<std::size_t> &LibrarySearch::find(const QString &text, std::optional<DeviceGroup> group)
{
    const QString folded = text.toCaseFolded();
    const QStringList words = folded.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Every word of a longer text holds the word it grew from, so its hits
    // are among the last ones.
    const bool narrowing = m_searched && group == m_lastGroup && folded.startsWith(m_lastText);
    std::vector<std::size_t> candidates;
    if (!narrowing) {
        candidates.resize(m_folded.size());
        for (std::size_t i = 0; i < candidates.size(); ++i)
            candidates[i] = i;
    } else {
        candidates.swap(m_hits);
    }
    m_hits.clear();
    for (std::size_t i : candidates) {
        if (group && m_groups[i] != *group)
            continue;
        bool all = true;
        for (const QString &word : words) {
            if (!m_folded[i].contains(word)) {
                all = false;
                break;
            }
        }
        if (all)
            m_hits.push_back(i);
    }
    m_lastText = folded;
    m_lastGroup = group;
    m_searched = true;
    return m_hits;
}

} // namespace velmora
