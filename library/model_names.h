#pragma once

// How a model is written and found. Search folds every text the same way
// (compatibility forms such as full-width letters to their plain ones,
// letter case, blanks and hyphens dropped), so that what an installer types
// from a device's label finds the model however either side spaced or
// hyphenated it. A text in an entry's models may also stand for a family:
// a lowercase x in a model otherwise written in capitals and digits stands
// for any one letter or digit ("UDP-20x"), and two models with the same
// letters around a number, joined by "…" or "...", stand for every number
// between them ("VPL-VW260…VPL-VW995"). Models stay plain texts in the file;
// older programs keep them as written.

#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// A text as search compares it.
QString foldForSearch(const QString &text);

struct ModelForm {
    enum class Kind {
        Plain, // one model, compared as text
        Pattern, // lowercase x for any one letter or digit
        Range, // a number range between two models
        BadRange, // written with "…" but not as a range: compared as text
    };
    Kind kind = Kind::Plain;
    // Pattern: the folded text, with kWildcard where any letter or digit fits.
    QString pattern;
    // Range: the folded letters before and after the number, and its ends.
    QString head;
    QString tail;
    qint64 low = 0;
    qint64 high = 0;
    int lowWidth = 0; // digits written at each end
    int highWidth = 0;
    // BadRange: why it is none.
    enum class Fault { None, MissingEnd, NoNumber, DifferentLetters, Reversed, TooManyDigits };
    Fault fault = Fault::None;
};

// The one character of a folded pattern that stands for any letter or digit.
inline constexpr char16_t kWildcard = u'\uFFFF';

ModelForm modelForm(const QString &model);

// Whether a folded word occurs in some model the form stands for: anywhere
// in a pattern, and for a range from any place of its letters (or from the
// number's first digit) on, with letters after the number allowed (the
// region's or colour's suffix of a label, as VPL-VW270ES). Plain forms are
// not matched here: their text is searched as it is. A word that matches
// also matches with its end cut off, so that search can narrow.
bool formMatches(const ModelForm &form, const QString &word);

// Whether `typed` (as on a device's label) is a model that `model` from an
// entry's models stands for, whole: the same model, one the pattern fits in
// every place, or a number of the range (letters after it allowed, as a
// label's VPL-VW270ES).
bool modelCovers(const QString &model, const QString &typed);

// The fewest single-character edits that turn `word` into some part of
// `text` (a typo in a model, or a model with a letter more), or `limit + 1`
// once it is known to exceed `limit`.
int partDistance(const QString &word, const QString &text, int limit);

} // namespace velmora
