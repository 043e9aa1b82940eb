#pragma once

// A configuration file beside which a save in place that did not finish
// left its copy of the old content (leftoverCopyOf), and what the file and
// the copy each hold. Both front ends decide by this one reading: such a
// file is neither loaded, written nor sent until the user has chosen
// between the two, and a copy that is not a whole configuration is never
// offered as one.

#include "config/file_replace.h"
#include "model/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmora {

// What one side holds.
struct HeldConfiguration {
    bool readable = false; // false: it could not be read (the rest is unknown)
    int commands = 0; // slots that hold a command
    std::uintmax_t bytes = 0;
    std::optional<std::filesystem::file_time_type> modified;
};

struct UnfinishedSave {
    enum class Copy {
        // A configuration with every section the file has: the old content
        // that the user may want back.
        Whole,
        // Byte for byte the file: the save was stopped before it changed
        // anything, and there is nothing to choose.
        SameAsFile,
        // No configuration, fewer sections than the file, or the cut-off
        // start of the file (the save was stopped while it made the copy,
        // before the file changed): restoring it would lose commands.
        NotWhole,
    };
    std::filesystem::path file; // the file the saves go to (links followed)
    std::filesystem::path copy;
    Copy state = Copy::NotWhole;
    HeldConfiguration inFile;
    HeldConfiguration inCopy;
};

// The unfinished save of `file`, looked at; nothing when there is none.
std::optional<UnfinishedSave> findUnfinishedSave(const std::filesystem::path &file);

// Moves a copy out of the way of the file's saves without losing it: it
// gets the first free name beside the file of "NAME.unfinished-copy",
// "NAME.unfinished-copy.1", ... where a user sees it. Returns that name.
Result<std::filesystem::path, FileError> setCopyAside(const UnfinishedSave &found);

} // namespace velmora
