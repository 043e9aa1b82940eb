#pragma once

// velmora-cli's help, and the pieces of it that the manual page and the
// bash completion (cli_docs.h) share: all of it is made from the rows of
// cli_table.h, plus the few paragraphs below that no row holds.

#include "cli/cli_table.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace velmora::cli {

// `velmora-cli --help` without a topic; `velmora-cli help COMMAND` and
// `velmora-cli COMMAND --help` with one.
QString helpText(std::optional<Command> topic);

// One bracket of a command's synopsis: its operand, or an option, or
// options of which only one may be given.
struct SynopsisItem {
    const char *operand = nullptr;
    std::vector<const OptionRow *> options;
    bool optional = false;
    bool repeatable = false;
};
std::vector<SynopsisItem> synopsis(const CommandRow &command);

// Options that more than one command takes, or any command.
bool isCommonOption(const OptionRow &row);

struct ExitStatusRow {
    int code;
    const char *meaning;
};
std::span<const ExitStatusRow> exitStatusRows();

// Paragraphs that no row holds; each paragraph ends with '\n'.
const char *overviewText(); // what the program does
const char *conventionsText(); // how options are written
const char *portNumbersText(); // how port N is found (manual page)

// The manual page's examples; each command line is one that the parser
// accepts, split as a shell splits it (a word with spaces in double quotes).
struct ExampleRow {
    const char *what;
    const char *commandLine;
};
std::span<const ExampleRow> exampleRows();

// Text layout: East Asian wide characters take two columns.
bool isWide(QChar c);
// Chinese text, punctuation included: the quotation marks are narrow in
// Unicode's width table but stand for Chinese ones here.
bool isChineseText(QChar c);
int displayWidth(const QString &text);

// Where a line of `text` may end: element i (0 < i < size) is true when a
// line may end before text[i]. Where the language allows a break
// (QTextBoundaryFinder's line boundaries: at a space, between Chinese
// characters, never before a closing or after an opening punctuation mark)
// and after every space and Chinese closing mark before anything but a
// closing mark, but never inside a word: not inside a run without a space of
// letters, digits and signs (an option, a path, a number, "-p3"), nor inside
// a Chinese word (isChineseWord). Elements 0 and size are false.
std::vector<bool> lineBreaks(const QString &text);

// The Chinese words of the help and the manual pages that are longer than
// one character. Chinese puts no space between words and its line rules
// allow a break between any two characters, so only a list knows where a
// word such as 波特率 ends; a word missing from it may be split.
bool isChineseWord(QStringView text);
int longestChineseWord();

} // namespace velmora::cli
