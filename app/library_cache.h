#pragma once

// The user's device library as the window holds it between uses: read when
// it is first needed (in the background from the moment a group's menu
// opens, so that the dialog usually finds it read) and read again only when
// the file (or a file of the library folder) has changed since, by this
// program or another. Reading a large
// library costs far more than showing it; start-up reads nothing.

#include "library/library_file.h"
#include "model/result.h"

#include <filesystem>
#include <future>
#include <memory>
#include <optional>

namespace velmora {

class LibraryCache {
public:
    explicit LibraryCache(std::filesystem::path file);
    ~LibraryCache();
    LibraryCache(const LibraryCache &) = delete;
    LibraryCache &operator=(const LibraryCache &) = delete;

    const std::filesystem::path &file() const { return m_file; }

    // Starts reading the file in the background, unless what is held (or
    // being read) is the file as it is now.
    void prefetch();
    // The library as the file holds it now (empty when there is no file),
    // and why it cannot be read where it cannot (the content is then
    // empty; of a folder, the entries of the files that read); waits for a
    // read under way. The content is shared, not
    // copied: holders keep it while the cache moves on.
    struct Snapshot {
        std::shared_ptr<const LibraryContent> content;
        std::optional<LibraryError> problem;
    };
    Snapshot current();
    // What a save wrote: held as the file's content from now on.
    void written(LibraryContent content);
    // The library is somewhere else from now on (the user chose a folder):
    // what is held of the old place goes.
    void moveTo(std::filesystem::path file);

private:
    // What tells one version of the file from another without reading it.
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified {};
        bool operator==(const Stamp &) const = default;
    };
    struct Read {
        Stamp stamp;
        Snapshot snapshot;
    };
    static Read read(const std::filesystem::path &file, Stamp stamp);
    Stamp stampNow() const;

    std::filesystem::path m_file;
    std::optional<Read> m_held;
    std::optional<std::future<Read>> m_reading;
};

} // namespace velmora
