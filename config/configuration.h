#pragma once

// The configuration file: the serial port number and baud rate as the user
// typed them and the command text of every slot, each in its place in the
// private-profile file. The window hands the values over and takes them
// back; which file and when is its business.

#include "config/file_replace.h"
#include "model/result.h"
#include "model/slot_table.h"

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// Everything a configuration file keeps, GBK.
struct Configuration {
    std::string portNumber; // 串口配置/端口号
    std::string baudRate; // 串口配置/波特率
    SlotTexts commands; // each slot under its section and key

    bool operator==(const Configuration &) const = default;
};

// 端口号 and 波特率, then one entry per slot.
inline constexpr std::size_t kConfigurationEntryCount = 2 + kSlotCount;

struct ConfigurationEntry {
    std::string_view section; // GBK
    std::string_view key; // GBK
};

// The six sections: the serial port's and one per device group.
std::span<const std::string_view> configurationSections();

// The entries in save order: 串口配置/端口号, 串口配置/波特率, then the
// slots in table order.
std::span<const ConfigurationEntry> configurationEntries();

// Same result as one writeProfileValue per entry in save order, done in one
// pass and written atomically (a temporary file in the same folder, then one
// replace): every line of the old file that is not one of the entries stays.
// A value holding a line break cannot be stored and leaves its entry as it
// was. On a failure the old file is unchanged.
Result<void, FileError> saveConfiguration(const std::filesystem::path &file, const Configuration &values);

// The same with the bytes written through `writer`, so that tests can fail
// the write midway.
Result<void, FileError> saveConfiguration(
    const std::filesystem::path &file, const Configuration &values, const ContentWriter &writer);

struct LoadedConfiguration {
    Configuration values; // a missing entry is empty
    // The file holds at least one of the configuration's sections; a file
    // that holds none is something else (a text, an empty file).
    bool recognised = false;
    // The file has no bytes at all.
    bool empty = true;

    // A file with bytes but none of the configuration's sections: another
    // kind of file, which loading would turn into a blank window and the
    // next save would fill with that blank configuration.
    bool otherContent() const { return !recognised && !empty; }
};

// Same result as one readProfileValue per entry, parsing the file once.
LoadedConfiguration parseConfiguration(std::string_view fileBytes);
Result<LoadedConfiguration, FileError> loadConfiguration(const std::filesystem::path &file);

// Moves a file out of the way of a save under its name without losing it:
// it gets the first free name beside it of "NAME.1", "NAME.2", ... (a link
// is moved as the link). Returns that name, or why it could not be moved;
// the file then stays where it was.
Result<std::filesystem::path, FileError> keepAside(const std::filesystem::path &file);
// The same under the first free name of "NAME.1", "NAME.2", ... for `name`
// (in the same folder).
Result<std::filesystem::path, FileError> keepAsideAs(
    const std::filesystem::path &file, const std::filesystem::path &name);

} // namespace velmora
