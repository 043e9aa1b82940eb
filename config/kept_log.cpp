/*
 * Keeps the log in four files, two per store: write appends pieces and updates each file's
 * counters, and turn empties the older file and adds what it held to m_dropped before that file is
 * reused. Each piece of the others store starts with a text head giving the reply byte total at
 * that moment and the piece's length. Reply files carry no heads, so a reply file's bytes map one
 * to one onto global reply offsets starting at its replyStart. text reads the others' files in
 * order and, before each piece, copies the replies whose offsets fall below that piece's head, so
 * the lines come back in the order they were written.
 */
#include "config/kept_log.h"

#include "config/file_locations.h"
#include "config/journal_words.h"

#include <QDir>
#include <QRandomGenerator>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>

namespace velmora {

namespace {

qint64 lineCount(std::string_view lines)
{
    // Counts line feeds, which equals the number of lines because append's callers pass whole
    // lines.
    return qint64(std::count(lines.begin(), lines.end(), '\n'));
}

// How many of the first `size` bytes of `lines` are whole lines: 0 when
// not even one fits.
std::size_t wholeLinesWithin(std::string_view lines, qint64 size)
{
    // All of it fits, so all of it is taken, without checking that it ends in a line feed.
    if (qint64(lines.size()) <= size)
        return lines.size();
    // The last line feed at or before byte size - 1 ends the part taken: for "ab\ncd\n" and size
    // 4, the feed at index 2 gives 3 bytes; for size 2 none is found and 0 comes back. A size of
    // zero or below, as when a long line left a file past its half share, also gives 0.
    const std::size_t end = size > 0 ? lines.rfind('\n', std::size_t(size - 1)) : std::string_view::npos;
    return end == std::string_view::npos ? 0 : end + 1;
}

// Bytes [from, to) of a file, appended to `out`; false when they could not
// all be read.
bool appendRange(const std::filesystem::path &file, qint64 from, qint64 to, std::string &out)
{
    std::ifstream in(file, std::ios::binary);
    // A file that did not open fails this seek, and false comes back with `out` untouched.
    if (!in.seekg(std::streamoff(from)))
        return false;
    const std::size_t start = out.size();
    // Grown first and read in place, then shrunk to what was actually read, so a short read leaves
    // only real bytes in `out`.
    out.resize(start + std::size_t(to - from));
    in.read(out.data() + start, std::streamsize(to - from));
    const auto got = std::size_t(std::max<std::streamsize>(in.gcount(), 0));
    out.resize(start + got);
    return got == std::size_t(to - from);
}

} // namespace

KeptLog::KeptLog(QString temporaryFolder, qint64 bound)
    : m_temporaryFolder(std::move(temporaryFolder))
    , m_bound(bound)
{
    // Replies get the remainder of the division, so the shares add up to the bound exactly: 32 MB
    // gives the others 8388608 bytes and the replies 25165824, which is 4194304 and 12582912 bytes
    // per file.
    m_replies.share = bound - bound / 4;
    m_others.share = bound / 4;
}

KeptLog::~KeptLog()
{
    // No line was ever written, so no folder was made.
    if (m_folder.empty())
        return;
    for (StoreFiles *store : { &m_replies, &m_others }) {
        for (Part &part : store->parts)
            part.out.close();
    }
    // The files are closed first, then the folder is removed with everything in it; errors are
    // ignored.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

QString KeptLog::folder() const
{
    return m_folder.empty() ? m_temporaryFolder : textOfPath(m_folder);
}

Result<void, FileError> KeptLog::makeFolder()
{
    // Made once; later calls keep the first folder.
    if (!m_folder.empty())
        return {};
    const std::filesystem::path parent = fsPath(m_temporaryFolder);
    // No temporary folder at all (Qt names none that is not there): never
    // the working folder instead.
    if (m_temporaryFolder.isEmpty() || !parent.is_absolute())
        return writeFailed(std::make_error_code(std::errc::no_such_file_or_directory));
    std::error_code error;
    // Each try draws a random eight-digit hex name. create_directory returns false with no error
    // when the name is taken, and only then is another name drawn; a real error ends the tries and
    // is returned.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path folder = parent
            / fsPath(QStringLiteral("velmora-log-%1")
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (std::filesystem::create_directory(folder, error)) {
            // The line's bytes are the user's own business.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
            m_folder = folder;
            // Only the paths are set here; write opens each file at its first piece.
            for (auto [store, name] :
                { std::pair { &m_replies, "replies" }, std::pair { &m_others, "others" } }) {
                for (int i = 0; i < 2; ++i)
                    store->parts[std::size_t(i)].file
                        = folder / (std::string(name) + "-" + std::to_string(i) + ".log");
            }
            return {};
        }
        if (error)
            break;
    }
    return writeFailed(error);
}

Result<void, FileError> KeptLog::append(Store store, std::string_view lines, qint64 atMs)
{
    if (lines.empty())
        return {};
    // If the folder cannot be made, this piece is lost and the next call tries again.
    if (auto made = makeFolder(); !made)
        return made;
    if (store == Store::Others) {
        // Headed with the reply bytes before it: saving puts it back there.
        const std::string head = std::to_string(m_replyBytes) + ' ' + std::to_string(lines.size()) + '\n';
        const qint64 size = qint64(head.size()) + qint64(lines.size());
        // Only a non-empty file turns. An empty file takes the piece whatever its size, so a piece
        // of the others store is never split.
        if (m_others.now().bytes > 0 && m_others.now().bytes + size > m_others.share / 2)
            turn(m_others);
        return write(m_others, store, head, lines, lineCount(lines), atMs);
    }
    // A flood's lines come many at once: they go in whole lines, each file
    // up to its half of the share.
    while (!lines.empty()) {
        // As many whole lines as fit in the room left. With 12 bytes of room and three 10-byte
        // lines, one line goes here; the 2 bytes left take none, so the file turns and the other
        // two lines go to the emptied file.
        std::size_t take = wholeLinesWithin(lines, m_replies.share / 2 - m_replies.now().bytes);
        if (take == 0) {
            if (m_replies.now().bytes > 0) {
                // The other file is emptied and becomes current, and the loop retries with a full
                // half share of room.
                turn(m_replies);
                continue;
            }
            // A line longer than a file's share: alone in its file.
            take = std::min(lines.find('\n'), lines.size() - 1) + 1;
        }
        const std::string_view piece = lines.substr(0, take);
        // On a failure, the pieces already written stay and the rest of `lines` is dropped from
        // this call.
        if (auto written = write(m_replies, store, {}, piece, lineCount(piece), atMs); !written)
            return written;
        lines.remove_prefix(take);
    }
    return {};
}

Result<void, FileError> KeptLog::write(
    StoreFiles &store, Store which, std::string_view head, std::string_view lines, qint64 count, qint64 atMs)
{
    Part &part = store.now();
    // Opened at the first piece after the folder was made or after turn closed it.
    if (!part.out.isOpen()) {
        if (auto opened = part.out.open(part.file, {}); !opened)
            return opened;
    }
    // One write, so that a full disk takes the piece back whole.
    std::string joined;
    std::string_view bytes = lines;
    if (!head.empty()) {
        joined.reserve(head.size() + lines.size());
        joined.append(head).append(lines);
        bytes = joined;
    }
    // Counters move only after a successful append, so a piece that was taken back leaves the
    // part's figures and m_replyBytes unchanged.
    if (auto appended = part.out.append(bytes); !appended)
        return appended;
    // The first piece of an empty file stamps its start time and the reply offset it begins at;
    // for a reply file, text reads from that offset.
    if (part.bytes == 0) {
        part.firstMs = atMs;
        part.replyStart = m_replyBytes;
    }
    // bytes includes the heads and is measured against the share; text excludes them and feeds the
    // dropped byte count in the heading.
    part.bytes += qint64(bytes.size());
    part.text += qint64(lines.size());
    part.lines += count;
    part.lastMs = atMs;
    // Replies carry no head, so they advance the reply offset by their own size.
    if (which == Store::Replies)
        m_replyBytes += qint64(lines.size());
    return {};
}

// The store's older file is dropped and written next.
void KeptLog::turn(StoreFiles &store)
{
    Part &older = store.parts[std::size_t(1 - store.current)];
    if (older.lines > 0) {
        // The first drop sets the start time. Later drops keep the earliest start and the latest
        // end across all drops.
        m_dropped.firstMs = m_dropped.lines > 0 ? std::min(m_dropped.firstMs, older.firstMs) : older.firstMs;
        m_dropped.lastMs = std::max(m_dropped.lastMs, older.lastMs);
        m_dropped.lines += older.lines;
        m_dropped.bytes += older.text;
        if (&store == &m_replies)
            m_dropped.replyLines += older.lines;
    }
    older.out.close();
    std::error_code error;
    // Removed, to be created again at the next write; if removal reports an error, the file is
    // truncated instead. A file that is not there gives false with no error and is left alone.
    if (!std::filesystem::remove(older.file, error) && error)
        std::filesystem::resize_file(older.file, 0, error);
    // Zeroed so that write treats the part as empty and stamps it again.
    older.bytes = older.text = older.lines = older.replyStart = older.firstMs = older.lastMs = 0;
    // The emptied file becomes current, and the one just written becomes the older.
    store.current = 1 - store.current;
}

qint64 KeptLog::bytesOnDisk() const
{
    qint64 bytes = 0;
    for (const StoreFiles *store : { &m_replies, &m_others }) {
        for (const Part &part : store->parts)
            bytes += part.bytes;
    }
    return bytes;
}

std::string KeptLog::heading() const
{
    // Nothing dropped: no heading, only the byte-order mark before the lines.
    if (m_dropped.lines == 0)
        return {};
    // What is kept: from its oldest line to its newest, and from when on
    // the replies are there when frames and notes reach back further.
    qint64 firstMs = std::numeric_limits<qint64>::max();
    qint64 lastMs = 0;
    qint64 firstReplyMs = std::numeric_limits<qint64>::max();
    for (const StoreFiles *store : { &m_replies, &m_others }) {
        for (const Part &part : store->parts) {
            // Empty parts are skipped, or their zero times would pull the start down to 0.
            if (part.lines == 0)
                continue;
            firstMs = std::min(firstMs, part.firstMs);
            lastMs = std::max(lastMs, part.lastMs);
            if (store == &m_replies)
                firstReplyMs = std::min(firstReplyMs, part.firstMs);
        }
    }
    KeptLogSpan span;
    span.bound = m_bound;
    span.droppedLines = m_dropped.lines;
    span.droppedBytes = m_dropped.bytes;
    span.droppedReplyLines = m_dropped.replyLines;
    span.droppedFrom = QDateTime::fromMSecsSinceEpoch(m_dropped.firstMs);
    span.droppedTo = QDateTime::fromMSecsSinceEpoch(m_dropped.lastMs);
    // lastMs stays 0 only when no part holds a line, and then the kept times stay invalid.
    if (lastMs > 0) {
        span.keptFrom = QDateTime::fromMSecsSinceEpoch(firstMs);
        span.keptTo = QDateTime::fromMSecsSinceEpoch(lastMs);
        // Set only when replies were dropped and the oldest kept reply is newer than the oldest
        // kept line of any kind.
        if (m_dropped.replyLines > 0 && firstReplyMs != std::numeric_limits<qint64>::max()
            && firstReplyMs > firstMs)
            span.repliesFrom = QDateTime::fromMSecsSinceEpoch(firstReplyMs);
    }
    return logKeptHeading(span).toStdString();
}

Result<std::string, FileError> KeptLog::text() const
{
    std::string out = "\xEF\xBB\xBF" + heading();
    out.reserve(out.size() + std::size_t(bytesOnDisk()));
    // Older before newer, the order in which their reply offsets run.
    const std::array<const Part *, 2> replies { &m_replies.older(), &m_replies.newer() };
    qint64 replyAt = 0; // how far the replies are in the saved text
    // Kept replies begin at the first non-empty reply file's start offset; reply bytes before it
    // were dropped.
    for (const Part *part : replies) {
        if (part->bytes > 0) {
            replyAt = part->replyStart;
            break;
        }
    }
    bool whole = true;
    // Copies the kept replies with offsets in [replyAt, upTo), converting to file offsets by
    // subtracting the file's replyStart. For example, a file with replyStart 1000 and 500 bytes,
    // with replyAt 1200 and upTo 1300, gives its bytes 200 to 300.
    const auto repliesUpTo = [&](qint64 upTo) {
        for (const Part *part : replies) {
            const qint64 from = std::max(replyAt, part->replyStart);
            const qint64 to = std::min(upTo, part->replyStart + part->bytes);
            if (part->bytes == 0 || from >= to)
                continue;
            // appendRange comes before the && so that one failed range does not skip the rest; the
            // failure is only remembered.
            whole = appendRange(part->file, from - part->replyStart, to - part->replyStart, out) && whole;
            replyAt = to;
        }
    };
    for (const Part *part : { &m_others.older(), &m_others.newer() }) {
        if (part->bytes == 0)
            continue;
        auto read = readWholeFile(part->file);
        if (!read)
            return failure(FileError { FileError::Kind::Unreadable, read.reason().system });
        const std::string &pieces = read.value();
        std::size_t at = 0;
        while (at < pieces.size()) {
            const std::size_t end = pieces.find('\n', at);
            if (end == std::string::npos)
                break;
            qint64 replyBytes = 0;
            std::size_t size = 0;
            const char *head = pieces.data() + at;
            // A head is "<reply offset> <size>\n". The offset must parse and be followed by one
            // character, which is skipped as the space, and then the size must parse. A head that
            // fails stops the reading of this file.
            const auto [afterOffset, offsetError] = std::from_chars(head, pieces.data() + end, replyBytes);
            if (offsetError != std::errc() || afterOffset == pieces.data() + end
                || std::from_chars(afterOffset + 1, pieces.data() + end, size).ec != std::errc())
                break;
            // A size past the file's end is cut to the bytes that remain.
            size = std::min(size, pieces.size() - end - 1);
            repliesUpTo(replyBytes);
            out.append(pieces, end + 1, size);
            at = end + 1 + size;
        }
    }
    // Replies written after the last piece come last.
    repliesUpTo(std::numeric_limits<qint64>::max());
    // A short read of any reply range fails the whole text rather than returning one with a gap.
    if (!whole)
        return failure(FileError { FileError::Kind::Unreadable, {} });
    return out;
}

} // namespace velmora
