/*
 * Finds the copy that an interrupted save left beside a configuration file and judges whether it
 * is worth offering back. findUnfinishedSave follows the file's link and reads both sides through
 * readHeld. It then lets judgeCopy compare the two readings. setCopyAside hands the copy to
 * keepAsideAs under a name derived from the file's.
 */
#include "config/unfinished_save.h"

#include "config/configuration.h"
#include "config/profile_text.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

struct Reading {
    HeldConfiguration held;
    std::string bytes;
};

// An unreadable path gives a reading with readable false and every other field at its default. A
// failed time lookup only leaves modified empty.
Reading readHeld(const fs::path &path)
{
    Reading reading;
    auto content = readWholeFile(path);
    if (!content)
        return reading;
    reading.bytes = std::move(content.value());
    reading.held.readable = true;
    reading.held.bytes = reading.bytes.size();
    const LoadedConfiguration loaded = parseConfiguration(reading.bytes);
    reading.held.commands = static_cast<int>(std::count_if(loaded.values.commands.begin(),
        loaded.values.commands.end(), [](const std::string &text) { return !text.empty(); }));
    std::error_code error;
    const auto modified = fs::last_write_time(path, error);
    if (!error)
        reading.held.modified = modified;
    return reading;
}

// Which of the configuration's sections a content has headers for.
std::array<bool, 6> sectionsIn(std::string_view content)
{
    const auto sections = configurationSections();
    std::array<bool, 6> found {};
    // Each section is tested alone through a one-element span, so found[i] answers for section i
    // only; sections past the sixth are ignored.
    for (std::size_t i = 0; i < found.size() && i < sections.size(); ++i)
        found[i] = hasProfileSection(content, sections.subspan(i, 1));
    return found;
}

UnfinishedSave::Copy judgeCopy(const Reading &file, const Reading &copy)
{
    using Copy = UnfinishedSave::Copy;
    if (!copy.held.readable)
        return Copy::NotWhole;
    // Equal bytes are checked before parsing, so a copy identical to the file counts as SameAsFile
    // even if it would not parse.
    if (file.held.readable && copy.bytes == file.bytes)
        return Copy::SameAsFile;
    if (!parseConfiguration(copy.bytes).recognised)
        return Copy::NotWhole;
    // The copy is on the disk before the file's first byte changes: one
    // that stopped short is the start of a file that is still whole.
    if (file.held.readable && copy.bytes.size() < file.bytes.size()
        && std::string_view(file.bytes).starts_with(copy.bytes))
        return Copy::NotWhole;
    // Zeros are what a power cut leaves where the blocks were not written.
    if (copy.bytes.find('\0') != std::string::npos)
        return Copy::NotWhole;
    // Runs only when the file was readable. For example, if the file has sections 0 and 2 and the
    // copy only 0, the copy is NotWhole.
    if (file.held.readable) {
        const auto inFile = sectionsIn(file.bytes);
        const auto inCopy = sectionsIn(copy.bytes);
        for (std::size_t i = 0; i < inFile.size(); ++i) {
            if (inFile[i] && !inCopy[i])
                return Copy::NotWhole;
        }
    }
    return Copy::Whole;
}

} // namespace

std::optional<UnfinishedSave> findUnfinishedSave(const fs::path &file)
{
    const std::optional<fs::path> copy = leftoverCopyOf(file);
    if (!copy)
        return std::nullopt;
    UnfinishedSave found;
    // The copy is compared with the link's target, the content that saves replace.
    found.file = linkTarget(file).value_or(file);
    found.copy = *copy;
    const Reading inFile = readHeld(found.file);
    const Reading inCopy = readHeld(found.copy);
    found.inFile = inFile.held;
    found.inCopy = inCopy.held;
    found.state = judgeCopy(inFile, inCopy);
    return found;
}

Result<fs::path, FileError> setCopyAside(const UnfinishedSave &found)
{
    fs::path name = found.file;
    // The suffix is appended to the whole name, extension included.
    name += fs::path(u8".未完成的副本");
    return keepAsideAs(found.copy, name);
}

} // namespace velmora
