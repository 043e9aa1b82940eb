/*
 * Matches typed model words against the models an entry lists, after folding both to compatibility
 * form, case-folded, with spaces and hyphens dropped. modelForm reads a listed model as plain, as
 * a wildcard pattern whose lowercase x stands for one letter or digit, or as a numeric range
 * written with three dots. formMatches tests a word as a part of such a form, and modelCovers
 * tests it as the whole model. partDistance gives a bounded edit distance of a word against any
 * part of a text.
 */
#include "library/model_names.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

bool isHyphen(QChar c)
{
    // ASCII's, the typographic ones and the minus sign; the full-width one
    // is ASCII's after the compatibility fold.
    const char16_t u = c.unicode();
    return u == u'-' || (u >= 0x2010 && u <= 0x2015) || u == 0x2212;
}

// Folds text already in compatibility form.
QString foldNormalized(const QString &normalized)
{
    const QString folded = normalized.toCaseFolded();
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded) {
        if (!c.isSpace() && !isHyphen(c))
            out += c;
    }
    return out;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A range's end split at its last run of digits.
struct RangeEnd {
    QString head;
    QString digits;
    QString tail;
};

// Scans from the end for the last run of digits: "abc12x" gives head "abc", digits "12" and tail
// "x"; text with no digit gives none.
std::optional<RangeEnd> splitEnd(const QString &end)
{
    qsizetype last = end.size();
    while (last > 0 && !isAsciiDigit(end[last - 1]))
        --last;
    if (last == 0)
        return std::nullopt;
    qsizetype first = last;
    while (first > 0 && isAsciiDigit(end[first - 1]))
        --first;
    return RangeEnd { end.left(first), end.mid(first, last - first), end.mid(last) };
}

// Capping both range ends and typed numbers at this width keeps the products in numberFits far
// inside qint64.
constexpr int kMaxRangeDigits = 12;

// Callers pass a width minus the typed digits' count, never negative, since the widths tried start
// at the typed length.
qint64 power10(qsizetype n)
{
    qint64 value = 1;
    for (qsizetype i = 0; i < n; ++i)
        value *= 10;
    return value;
}

// Whether some number of the range, written as the range writes it, begins
// with `digits` (all of it when `whole`).
bool numberFits(const ModelForm &form, const QString &digits, bool whole)
{
    if (digits.size() > kMaxRangeDigits)
        return false;
    // No digits, where the word stops right after the head, reads as 0, so at each width every
    // number of that width is a candidate.
    const qint64 start = digits.isEmpty() ? 0 : digits.toLongLong();
    // Ends of one width are compared at that width (A001…A099); others as
    // numbers written without leading zeros.
    const bool fixed = form.lowWidth == form.highWidth;
    const int shortest = fixed ? form.lowWidth : int(QString::number(form.low).size());
    const int longest = fixed ? form.highWidth : int(QString::number(form.high).size());
    // For "A001…A099" (width 3, 1 to 99), typed "09" at width 3 covers 90 to 99 and fits. For
    // "5…120" (no fixed width), typed "1" covers 1 at width 1, which misses, then 10 to 19 at
    // width 2, which fits.
    for (int width = std::max<int>(shortest, int(digits.size())); width <= longest; ++width) {
        // A whole number is tried only at its own width, so one shorter than the shortest end
        // fails at once.
        if (whole && width != digits.size())
            break;
        // Unfixed widths have no leading zeros, so "05" names no number, though "0" alone may.
        if (!fixed && width > 1 && digits.startsWith(u'0'))
            return false;
        const qint64 scale = power10(width - digits.size());
        const qint64 low = start * scale;
        const qint64 high = (start + 1) * scale - 1;
        if (std::max(low, form.low) <= std::min(high, form.high))
            return true;
    }
    return false;
}

// Tests the word as a part of a range that begins headStart letters into the head. A word ending
// inside the head need only start it; a longer one must hold that head, then digits, then the
// tail.
bool rangeMatchesFrom(const ModelForm &form, const QString &word, qsizetype headStart)
{
    const QString head = form.head.mid(headStart);
    if (word.size() <= head.size())
        return head.startsWith(word);
    if (!word.startsWith(head))
        return false;
    qsizetype end = head.size();
    while (end < word.size() && isAsciiDigit(word[end]))
        ++end;
    const QString digits = word.mid(head.size(), end - head.size());
    const QString rest = word.mid(end);
    // The word ends within the number, so its digits need only begin some number of the range.
    if (rest.isEmpty())
        return numberFits(form, digits, false);
    // Past the number: the range's own letters, then any letters.
    if (!numberFits(form, digits, true))
        return false;
    // A rest shorter than the tail need only start it; a longer one must hold the whole tail
    // first.
    const qsizetype common = std::min(rest.size(), form.tail.size());
    if (QStringView(rest).left(common) != QStringView(form.tail).left(common))
        return false;
    return std::all_of(rest.begin() + common, rest.end(), [](QChar c) { return c.isLetter(); });
}

} // namespace

QString foldForSearch(const QString &text)
{
    return foldNormalized(text.normalized(QString::NormalizationForm_KC));
}

ModelForm modelForm(const QString &model)
{
    ModelForm form;
    const QString text = model.normalized(QString::NormalizationForm_KC).trimmed();
    // "…" is "..." in compatibility form.
    const qsizetype dots = text.indexOf(QLatin1String("..."));
    if (dots >= 0) {
        form.kind = ModelForm::Kind::BadRange;
        // Dots beyond the three also belong to the separator.
        qsizetype after = dots + 3;
        while (after < text.size() && text[after] == u'.')
            ++after;
        const QString first = foldNormalized(text.left(dots));
        const QString second = foldNormalized(text.mid(after));
        // A further "..." in the high end means more than one separator.
        if (first.isEmpty() || second.isEmpty() || second.contains(QLatin1String("..."))) {
            form.fault = ModelForm::Fault::MissingEnd;
            return form;
        }
        const std::optional<RangeEnd> low = splitEnd(first);
        const std::optional<RangeEnd> high = splitEnd(second);
        if (!low || !high) {
            form.fault = ModelForm::Fault::NoNumber;
            return form;
        }
        // "EB-X05…EB-X41" folds to "ebx05" and "ebx41": head "ebx", no tail, 5 to 41, both of
        // width 2.
        if (low->head != high->head || low->tail != high->tail) {
            form.fault = ModelForm::Fault::DifferentLetters;
            return form;
        }
        if (low->digits.size() > kMaxRangeDigits || high->digits.size() > kMaxRangeDigits) {
            form.fault = ModelForm::Fault::TooManyDigits;
            return form;
        }
        form.low = low->digits.toLongLong();
        form.high = high->digits.toLongLong();
        if (form.low > form.high) {
            form.fault = ModelForm::Fault::Reversed;
            return form;
        }
        form.kind = ModelForm::Kind::Range;
        form.head = low->head;
        form.tail = low->tail;
        form.lowWidth = int(low->digits.size());
        form.highWidth = int(high->digits.size());
        return form;
    }
    // Other lowercase letters say the x is a letter of the model ("mx-550").
    const bool wildcards = text.contains(u'x') && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c >= u'a' && c <= u'z' && c != u'x';
    });
    if (!wildcards)
        return form;
    form.kind = ModelForm::Kind::Pattern;
    const QStringList parts = text.split(u'x');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            form.pattern += QChar(kWildcard);
        form.pattern += foldNormalized(parts[i]);
    }
    return form;
}

bool formMatches(const ModelForm &form, const QString &word)
{
    switch (form.kind) {
    case ModelForm::Kind::Plain:
    case ModelForm::Kind::BadRange: return false;
    case ModelForm::Kind::Pattern: {
        // Slides the word along the folded pattern, so the word must be folded too; a wildcard
        // takes any one letter or digit, and an empty word matches at once.
        const qsizetype size = form.pattern.size();
        for (qsizetype at = 0; at + word.size() <= size; ++at) {
            bool all = true;
            for (qsizetype i = 0; i < word.size() && all; ++i) {
                const QChar p = form.pattern[at + i];
                all = p == QChar(kWildcard) ? word[i].isLetterOrNumber() : p == word[i];
            }
            if (all)
                return true;
        }
        return false;
    }
    case ModelForm::Kind::Range:
        // Starts run up to the head's end, so a part may also begin at the digits. "x3" against
        // the range above matches from start 2: "3" at width 2 covers 30 to 39.
        for (qsizetype start = 0; start <= form.head.size(); ++start) {
            if (rangeMatchesFrom(form, word, start))
                return true;
        }
        return false;
    }
    return false;
}

bool modelCovers(const QString &model, const QString &typed)
{
    const QString word = foldForSearch(typed);
    // An empty word covers no model.
    if (word.isEmpty())
        return false;
    const ModelForm form = modelForm(model);
    switch (form.kind) {
    case ModelForm::Kind::Plain:
    case ModelForm::Kind::BadRange: return foldForSearch(model) == word;
    // With equal lengths the slide in formMatches tries only position 0, so this is a whole-model
    // match.
    case ModelForm::Kind::Pattern: return word.size() == form.pattern.size() && formMatches(form, word);
    case ModelForm::Kind::Range: {
        if (!word.startsWith(form.head))
            return false;
        qsizetype end = form.head.size();
        while (end < word.size() && isAsciiDigit(word[end]))
            ++end;
        const QString rest = word.mid(end);
        // "EB-X12W" folds to "ebx12w": 12 lies within 5 to 41 at width 2, and "w" is letters past
        // an empty tail, so it is covered.
        return end > form.head.size()
            && numberFits(form, word.mid(form.head.size(), end - form.head.size()), true)
            && rest.startsWith(form.tail)
            && std::all_of(rest.begin() + form.tail.size(), rest.end(), [](QChar c) { return c.isLetter(); });
    }
    }
    return false;
}

int partDistance(const QString &word, const QString &text, int limit)
{
    // A word longer than the text by more than the limit needs more edits than allowed.
    if (int(word.size()) - int(text.size()) > limit)
        return limit + 1;
    // A row of zeros: the part may begin anywhere in the text.
    std::vector<int> row(std::size_t(text.size()) + 1, 0);
    for (qsizetype i = 1; i <= word.size(); ++i) {
        int diagonal = row[0];
        // The word's first i letters against an empty part of the text cost i edits.
        row[0] = int(i);
        int best = row[0];
        for (qsizetype j = 1; j <= text.size(); ++j) {
            const auto at = std::size_t(j);
            const int above = row[at];
            row[at]
                = std::min({ above + 1, row[at - 1] + 1, diagonal + (word[i - 1] == text[j - 1] ? 0 : 1) });
            diagonal = above;
            best = std::min(best, row[at]);
        }
        // A row's least value never falls in later rows, so passing the limit here is final.
        if (best > limit)
            return limit + 1;
    }
    // The least value of the last row lets the part end anywhere in the text; anything over the
    // limit is reported as limit + 1.
    return std::min(*std::min_element(row.begin(), row.end()), limit + 1);
}

} // namespace velmora
