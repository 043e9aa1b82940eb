#include "library/library_search.h"

#include "library/maker_names.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace velmora {

namespace {

// The words of a search text, folded.
QStringList foldedWords(const QString &text)
{
    QStringList words;
    for (const QString &word : text.normalized(QString::NormalizationForm_KC)
                                   .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QString folded = foldForSearch(word);
        if (!folded.isEmpty())
            words << folded;
    }
    return words;
}

} // namespace

LibrarySearch::LibrarySearch(const std::vector<const DeviceEntry *> &entries)
{
    m_folded.reserve(entries.size());
    m_groups.reserve(entries.size());
    for (const DeviceEntry *entry : entries) {
        Folded folded;
        // One text per entry; the line breaks keep a word from matching
        // across two fields.
        QStringList fields;
        for (const QString &maker : makerNames(entry->maker)) {
            fields << foldForSearch(maker);
            folded.names << fields.back();
        }
        for (const QString &model : entry->models) {
            fields << foldForSearch(model);
            ModelForm form = modelForm(model);
            if (form.kind == ModelForm::Kind::Pattern || form.kind == ModelForm::Kind::Range) {
                // The nearest are weighed against a pattern's text or a
                // range's first end.
                folded.names << (form.kind == ModelForm::Kind::Range
                        ? form.head + QString::number(form.low) + form.tail
                        : QString(form.pattern).replace(QChar(kWildcard), u'x'));
                folded.forms.push_back(std::move(form));
            } else {
                folded.names << fields.back();
            }
        }
        fields << foldForSearch(entry->protocol) << foldForSearch(entry->id);
        folded.text = fields.join(QLatin1Char('\n'));
        m_folded.push_back(std::move(folded));
        m_groups.push_back(entry->group);
    }
}

bool LibrarySearch::matches(std::size_t entry, const QStringList &words, const QString &joined) const
{
    const Folded &folded = m_folded[entry];
    const auto inForms = [&folded](const QString &word) {
        return std::any_of(folded.forms.begin(), folded.forms.end(),
            [&word](const ModelForm &form) { return formMatches(form, word); });
    };
    const bool all = std::all_of(words.begin(), words.end(),
        [&](const QString &word) { return folded.text.contains(word) || inForms(word); });
    // A model typed with a blank inside it ("VPL-VW 270").
    return all || (words.size() > 1 && inForms(joined));
}

const std::vector<std::size_t> &LibrarySearch::find(const QString &text, std::optional<DeviceGroup> group)
{
    const QStringList words = foldedWords(text);
    const QString folded = words.join(QLatin1Char(' '));
    const QString joined = words.join(QString());
    // A text that extends the last one: each of its words holds the word it
    // grew from, and a word that matches still matches with its end cut
    // off, so its hits are among the last ones.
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
        if (matches(i, words, joined))
            m_hits.push_back(i);
    }
    m_lastText = folded;
    m_lastGroup = group;
    m_searched = true;
    return m_hits;
}

std::vector<std::size_t> LibrarySearch::nearest(
    const QString &text, std::optional<DeviceGroup> group, std::size_t count) const
{
    const QStringList words = foldedWords(text);
    if (words.isEmpty())
        return {};
    // Each word weighed against the names nearest to it; an entry's
    // distance is its words' sum. About a third of a word may be wrong.
    std::vector<int> limits;
    int total = 0;
    for (const QString &word : words) {
        limits.push_back(std::max(1, int(word.size()) / 3));
        total += limits.back();
    }
    std::vector<std::pair<int, std::size_t>> scored;
    for (std::size_t i = 0; i < m_folded.size(); ++i) {
        if (group && m_groups[i] != *group)
            continue;
        int sum = 0;
        for (qsizetype w = 0; w < words.size() && sum <= total; ++w) {
            int best = limits[std::size_t(w)] + 1;
            for (const QString &name : m_folded[i].names)
                best = std::min(best, partDistance(words[w], name, best - 1));
            if (best > limits[std::size_t(w)]) {
                sum = total + 1;
                break;
            }
            sum += best;
        }
        if (sum <= total)
            scored.emplace_back(sum, i);
    }
    std::stable_sort(
        scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::size_t> found;
    for (std::size_t k = 0; k < scored.size() && k < count; ++k)
        found.push_back(scored[k].second);
    return found;
}

} // namespace velmora
