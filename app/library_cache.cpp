#include "app/library_cache.h"

#include "library/library_store.h"

#include <algorithm>
#include <system_error>
#include <vector>

namespace velmora {

LibraryCache::LibraryCache(std::filesystem::path file)
    : m_file(std::move(file))
{
}

// A read under way finishes before the cache goes: its thread uses nothing
// of the cache, but the program must not end in the middle of it.
LibraryCache::~LibraryCache()
{
    if (m_reading)
        m_reading->wait();
}

LibraryCache::Stamp LibraryCache::stampNow() const
{
    std::error_code error;
    Stamp stamp;
    if (std::filesystem::is_directory(m_file, error)) {
        // A folder: how many names it holds and the latest time among its
        // files and its own, as git or a colleague's save may change any
        // file; one look at each, cheap beside reading them.
        stamp.exists = true;
        stamp.modified = std::filesystem::last_write_time(m_file, error);
        for (std::filesystem::directory_iterator it(m_file, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code each;
            ++stamp.size;
            stamp.modified = std::max(stamp.modified, it->last_write_time(each));
        }
        return stamp;
    }
    stamp.exists = std::filesystem::is_regular_file(m_file, error);
    if (!stamp.exists)
        return stamp;
    stamp.size = std::filesystem::file_size(m_file, error);
    stamp.modified = std::filesystem::last_write_time(m_file, error);
    return stamp;
}

void LibraryCache::prefetch()
{
    const Stamp now = stampNow();
    if (m_reading || (m_held && m_held->stamp == now))
        return;
    // The stamp is taken before the read: a file changed while it is read
    // then differs from it, and is read again when next asked for.
    m_reading = std::async(std::launch::async, [file = m_file, now] { return read(file, now); });
}

LibraryCache::Read LibraryCache::read(const std::filesystem::path &file, Stamp stamp)
{
    // Of a folder, a file that does not read hides only its own entries:
    // the others are listed, and the fault is told.
    std::vector<LibraryError> faults;
    auto loaded = readUserLibrary(file, faults);
    if (!loaded)
        return { stamp, { std::make_shared<const LibraryContent>(), loaded.reason() } };
    std::optional<LibraryError> problem;
    if (!faults.empty())
        problem = faults.front();
    return { stamp, { std::make_shared<const LibraryContent>(std::move(loaded.value())), problem } };
}

LibraryCache::Snapshot LibraryCache::current()
{
    if (m_reading) {
        m_held = m_reading->get();
        m_reading.reset();
    }
    const Stamp now = stampNow();
    if (!m_held || m_held->stamp != now)
        m_held = read(m_file, now);
    return m_held->snapshot;
}

void LibraryCache::written(LibraryContent content)
{
    if (m_reading) {
        m_reading->wait();
        m_reading.reset();
    }
    m_held
        = Read { stampNow(), { std::make_shared<const LibraryContent>(std::move(content)), std::nullopt } };
}

void LibraryCache::moveTo(std::filesystem::path file)
{
    if (m_reading) {
        m_reading->wait();
        m_reading.reset();
    }
    m_held.reset();
    m_file = std::move(file);
}

} // namespace velmora
