/*
 * Maps a Configuration to a fixed list of (section, key) entries and back. The port number and
 * baud rate come first in the serial section, followed by one entry per command slot. Saving pairs
 * each entry with the value at the same index and hands the list to writeProfileValues. Parsing
 * looks up the same keys and reads the results back by index. keepAsideAs moves an existing file
 * to the first free numbered name beside it.
 */
#include "config/configuration.h"

#include "config/profile.h"

#include <array>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr std::string_view kSerialSection = "\xB4\xAE\xBF\xDA\xC5\xE4\xD6\xC3"; // 串口配置
constexpr std::string_view kPortKey = "\xB6\xCB\xBF\xDA\xBA\xC5"; // 端口号
constexpr std::string_view kBaudKey = "\xB2\xA8\xCC\xD8\xC2\xCA"; // 波特率

// Indices 0 and 1 are the serial entries and the slots fill from index 2. SlotTable::all() must
// therefore hold exactly kConfigurationEntryCount minus 2 slots, or the fixed array is overrun or
// left with empty entries.
std::array<ConfigurationEntry, kConfigurationEntryCount> makeEntries()
{
    std::array<ConfigurationEntry, kConfigurationEntryCount> entries {};
    entries[0] = { kSerialSection, kPortKey };
    entries[1] = { kSerialSection, kBaudKey };
    std::size_t next = 2;
    for (const CommandSlot &slot : SlotTable::all())
        entries[next++] = { slot.section(), slot.key };
    return entries;
}

// The same entries in the form findProfileValues takes, kept in the same order so that its results
// line up by index.
std::array<ProfileKey, kConfigurationEntryCount> profileKeys()
{
    std::array<ProfileKey, kConfigurationEntryCount> keys {};
    const auto entries = configurationEntries();
    for (std::size_t i = 0; i < keys.size(); ++i)
        keys[i] = { entries[i].section, entries[i].key };
    return keys;
}

// The values in save order, as the entries list them.
std::array<std::string_view, kConfigurationEntryCount> valuesInOrder(const Configuration &values)
{
    // The views point into `values`, so they are valid only while it lives. The order must match
    // makeEntries index for index.
    std::array<std::string_view, kConfigurationEntryCount> ordered {};
    ordered[0] = values.portNumber;
    ordered[1] = values.baudRate;
    std::size_t next = 2;
    for (const std::string &text : values.commands)
        ordered[next++] = text;
    return ordered;
}

} // namespace

std::span<const std::string_view> configurationSections()
{
    static const std::array<std::string_view, 6> sections = { kSerialSection,
        groupName(DeviceGroup::Sequencer), groupName(DeviceGroup::Projector), groupName(DeviceGroup::Player),
        groupName(DeviceGroup::Amplifier), groupName(DeviceGroup::Extension) };
    return sections;
}

std::span<const ConfigurationEntry> configurationEntries()
{
    // Built once, on the first call, and shared by saving and parsing.
    static const std::array<ConfigurationEntry, kConfigurationEntryCount> entries = makeEntries();
    return entries;
}

Result<void, FileError> saveConfiguration(const std::filesystem::path &file, const Configuration &values)
{
    return saveConfiguration(file, values, writeAllBytes);
}

Result<void, FileError> saveConfiguration(
    const std::filesystem::path &file, const Configuration &values, const ContentWriter &writer)
{
    std::array<ProfileWrite, kConfigurationEntryCount> writes {};
    const auto entries = configurationEntries();
    const auto ordered = valuesInOrder(values);
    // For example, writes[1] pairs the serial section and baud key with values.baudRate.
    for (std::size_t i = 0; i < writes.size(); ++i)
        writes[i] = { entries[i].section, entries[i].key, ordered[i] };
    return writeProfileValues(file, writes, writer);
}

LoadedConfiguration parseConfiguration(std::string_view fileBytes)
{
    static const auto keys = profileKeys();
    const auto sections = configurationSections();
    // One result per key, in key order: found[0] is the port number, found[1] the baud rate, then
    // the commands.
    std::vector<std::string> found = findProfileValues(fileBytes, keys);
    LoadedConfiguration loaded;
    loaded.values.portNumber = std::move(found[0]);
    loaded.values.baudRate = std::move(found[1]);
    std::size_t next = 2;
    for (std::string &text : loaded.values.commands)
        text = std::move(found[next++]);
    loaded.recognised = hasProfileSection(fileBytes, sections);
    // Only a zero-length file counts as empty; whitespace alone does not.
    loaded.empty = fileBytes.empty();
    return loaded;
}

Result<LoadedConfiguration, FileError> loadConfiguration(const std::filesystem::path &file)
{
    // An empty path is reported as Missing without touching the file system.
    if (file.empty())
        return failure(FileError { FileError::Kind::Missing, {} });
    auto content = readWholeFile(file);
    if (!content)
        return failure(content.reason());
    return parseConfiguration(content.value());
}

Result<std::filesystem::path, FileError> keepAside(const std::filesystem::path &file)
{
    return keepAsideAs(file, file);
}

Result<std::filesystem::path, FileError> keepAsideAs(
    const std::filesystem::path &file, const std::filesystem::path &name)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // symlink_status makes a dangling link count as present, so the link itself is moved.
    if (!fs::exists(fs::symlink_status(file, error)))
        return failure(FileError { FileError::Kind::Missing, error });
    // Enough tries for any folder a person keeps; a name taken meanwhile by
    // another program is passed over like one taken before.
    constexpr int kTries = 1000;
    for (int n = 1; n <= kTries; ++n) {
        fs::path kept = name;
        // For a name "cfg.ini", try 3 gives "cfg.ini.3".
        kept += "." + std::to_string(n);
        if (fs::exists(fs::symlink_status(kept, error)))
            continue;
        // A second name, then the first one removed: neither step can take
        // a name that another file holds. Where the file system has no hard
        // links, a copy made only under a new name serves instead.
        fs::create_hard_link(file, kept, error);
        // The copy is tried only when the link failed for a reason other than a taken name and
        // nothing stands at `kept`. With copy_options::none it fails if something does.
        if (error && error != std::errc::file_exists && !fs::exists(fs::symlink_status(kept)))
            fs::copy_file(file, kept, fs::copy_options::none, error);
        if (error) {
            // A name taken between the check and the link is skipped like any other taken name.
            if (error == std::errc::file_exists || fs::exists(fs::symlink_status(kept)))
                continue;
            return failure(FileError { FileError::Kind::WriteFailed, error });
        }
        fs::remove(file, error);
        // When the original cannot be removed, the new name is dropped again, so the original
        // stays as it was under one name.
        if (error) {
            std::error_code ignored;
            fs::remove(kept, ignored);
            return failure(FileError { FileError::Kind::WriteFailed, error });
        }
        return kept;
    }
    // Reached only when all 1000 numbered names were taken.
    return failure(FileError { FileError::Kind::WriteFailed, std::make_error_code(std::errc::file_exists) });
}

} // namespace velmora
