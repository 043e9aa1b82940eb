#pragma once

// The window's line log on disk: kept in a temporary folder of its own up to
// a fixed bound however long the line floods, the oldest lines dropped
// first, always whole.
//
// Two stores, each two files that take turns: when the file being written
// would pass half its store's share, the other file is emptied and written
// next. A drop is thus a whole file of whole lines, and costs no copy.
//   - Replies (收到, 续收): three quarters of the bound.
//   - Everything else (the operations' frames, 未发出, the notes): a quarter.
// Replies never push out an operation's frames, however long a device
// floods; only frames push out older frames, and a quarter of 32 MB holds
// those of hundreds of full writes. The reply store is written as it comes
// (the flood's path); each piece of the other store is headed with how
// many reply bytes came before it, so that the log is put back in the
// order it was written when it is saved.
//
// The folder is made at the first line: one that cannot be made (no
// temporary folder, no rights, a full disk) fails that line and is tried
// again at the next. A piece that cannot be written whole is taken back
// (AppendFile): the log loses it and stays whole. Not thread-safe: LineLog
// holds it under its lock.

#include "config/append_file.h"
#include "config/file_replace.h"
#include "model/result.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

class KeptLog {
public:
    enum class Store { Replies, Others };

    // Kept in a new folder in `temporaryFolder`, at most `bound` bytes.
    KeptLog(QString temporaryFolder, qint64 bound);
    ~KeptLog();
    KeptLog(const KeptLog &) = delete;
    KeptLog &operator=(const KeptLog &) = delete;

    // Where the log is kept: its folder, or the temporary folder it is to
    // be made in before the first line.
    QString folder() const;

    // Whole lines (each ending in a line feed), written at `atMs` (since the
    // epoch).
    Result<void, FileError> append(Store store, std::string_view lines, qint64 atMs);

    // The log as kept, in the order it was written, after a heading that
    // says what was dropped (nothing when nothing was).
    Result<std::string, FileError> text() const;

private:
    // What has been dropped so far.
    struct Span {
        qint64 lines = 0;
        qint64 bytes = 0; // of the log's text
        qint64 replyLines = 0;
        qint64 firstMs = 0; // when its oldest line was written
        qint64 lastMs = 0; // ... and its newest
    };
    // One file of a store.
    struct Part {
        std::filesystem::path file;
        AppendFile out;
        qint64 bytes = 0; // in the file
        qint64 text = 0; // of them the log's own (without the heads of pieces)
        qint64 lines = 0;
        qint64 replyStart = 0; // replies: how many reply bytes came before its first
        qint64 firstMs = 0;
        qint64 lastMs = 0;
    };
    struct StoreFiles {
        std::array<Part, 2> parts;
        int current = 0;
        qint64 share = 0;
        Part &now() { return parts[std::size_t(current)]; }
        const Part &older() const { return parts[std::size_t(1 - current)]; }
        const Part &newer() const { return parts[std::size_t(current)]; }
    };

    Result<void, FileError> makeFolder();
    Result<void, FileError> write(StoreFiles &store, Store which, std::string_view head,
        std::string_view lines, qint64 lineCount, qint64 atMs);
    void turn(StoreFiles &store);
    // What the files hold now, heads of pieces included: never more than
    // the bound (unless a single line is longer than a file's share).
    qint64 bytesOnDisk() const;
    std::string heading() const;

    QString m_temporaryFolder;
    qint64 m_bound;
    std::filesystem::path m_folder; // empty until the first line
    StoreFiles m_replies;
    StoreFiles m_others;
    qint64 m_replyBytes = 0; // all the reply bytes written, dropped ones included
    Span m_dropped;
};

} // namespace velmora
