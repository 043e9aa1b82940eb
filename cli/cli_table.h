#pragma once

// velmora-cli's command line as data: one row per command and one row per
// option. The parser, the help texts, the manual page and the bash
// completion all read these rows, so none of them can say something the
// others do not.
//
// Adding an option: one OptionRow below (its OptionId too), and a case for
// the id in cli_options.cpp's applyOption(), which the compiler asks for.
// An option that may be given more than once lists the commands where it
// may in `repeatableIn`; its field in CliOptions is then a list.
// Adding a command: one CommandRow, its Command value, and the commands'
// bits in the rows of the options it takes.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace velmora::cli {

enum class Command { Write, Erase, Interval, Rates, Listen, Ports, Hex, Send, Show, Library, Help, Version };

// A set of commands, for the rows of the options.
using CommandSet = std::uint32_t;

constexpr CommandSet commandBit(Command command)
{
    return CommandSet(1) << unsigned(command);
}

constexpr CommandSet commandSet(std::initializer_list<Command> commands)
{
    CommandSet set = 0;
    for (Command command : commands)
        set |= commandBit(command);
    return set;
}

constexpr bool contains(CommandSet set, Command command)
{
    return (set & commandBit(command)) != 0;
}

// What the shell offers for an option's value or a command's operand.
enum class Completion {
    Nothing, // a number, or anything: no guess
    Words, // one of the row's words
    ConfigurationFiles, // *.mbqdx and *.qdx, and folders
    Devices, // serial devices (any file)
    Files, // any file
    Commands, // a command word
    LibraryOperands, // library: a subcommand, then the ids of the library's entries
    EntryIds, // the ids of the library's entries, from the program
};

// A row names only what it has (designated initialisers); the rest keeps
// the defaults here.
struct CommandRow {
    Command command;
    const char *name; // the command word
    const char *operand = nullptr; // its operand's name in synopses; nullptr: none
    bool operandOptional = false;
    bool operandRepeats = false; // more operands may follow the first
    const char *operandWhat = nullptr; // what is missing when the operand is: "缺少" + this
    Completion operandCompletion = Completion::Nothing;
    const char *summary = ""; // one line of the overview
    const char *description = ""; // `help COMMAND` and the manual page; paragraphs end with '\n'
};

enum class OptionId {
    Port,
    Device,
    Rate,
    Binding,
    AllowEmpty,
    Sequencer,
    Projector,
    Player,
    Amplifier,
    Seconds,
    Record,
    NoRecord,
    Log,
    Format,
    Checksum,
    From,
    To,
    Input,
    Group,
    Yes,
    Output,
    Maker,
    Model,
    Id,
    DataBits,
    Parity,
    StopBits,
    LibraryPlace,
    KeepBoth,
    Take,
    Base,
    Help,
    Version
};

struct OptionRow {
    OptionId id;
    const char *longName; // without dashes
    char shortName = 0; // 0: none
    const char *valueName = nullptr; // nullptr: a switch without value
    const char *help = "";
    CommandSet takenBy = 0; // the commands that take it
    bool anywhere = false; // taken by every command, as --help and --version
    CommandSet requiredBy = 0; // with an alternative: it or the alternative
    CommandSet repeatableIn = 0; // elsewhere a second occurrence is refused
    std::optional<OptionId> alternativeTo = std::nullopt; // one of the two only, as --port and --device
    std::optional<OptionId> onlyWith
        = std::nullopt; // meaningless without that one, as --from without --checksum
    Completion completion = Completion::Nothing; // of its value
    std::span<const char *const> words = {}; // the values it takes; offered for Completion::Words
};

std::span<const CommandRow> commandRows();
std::span<const OptionRow> optionRows();

const CommandRow *findCommand(Command command);
const CommandRow *findCommand(std::string_view name);
const OptionRow &findOption(OptionId id);

inline bool takes(const OptionRow &row, Command command)
{
    return row.anywhere || contains(row.takenBy, command);
}

} // namespace velmora::cli
