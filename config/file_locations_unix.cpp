#include "config/file_locations.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringView>

namespace velmora {

Result<std::filesystem::path, std::error_code> programFolder()
{
    namespace fs = std::filesystem;
    std::error_code error;
    // Linux names the executable in /proc by its bytes; Qt's own path is
    // text, and a folder whose name is not UTF-8 would come back changed.
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        // No /proc (macOS): there names are UTF-8 text, and Qt's path is exact.
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty())
            program = fs::path(QFile::encodeName(path).toStdString());
    }
    if (!program.is_absolute() || !program.has_parent_path()) {
        if (!error)
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        return failure(error);
    }
    return program.parent_path();
}

namespace {

// Stand-ins for the bytes 0x80 to 0xFF that are not part of UTF-8: lone low
// surrogates, which no valid text holds.
constexpr char16_t kStandInBase = 0xDC00;

bool isStandIn(const QString &text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    const bool paired = i > 0 && QChar::isHighSurrogate(text.at(i - 1).unicode());
    return c >= kStandInBase + 0x80 && c <= kStandInBase + 0xFF && !paired;
}

// The length of the valid UTF-8 sequence at i, 0 when there is none.
std::size_t utf8Length(const std::string &bytes, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1
        : (lead >> 5) == 0x6               ? 2
        : (lead >> 4) == 0xE               ? 3
        : (lead >> 3) == 0x1E              ? 4
                                           : 0;
    if (length == 0 || i + length > bytes.size())
        return 0;
    // Decoded and encoded again it must be the same bytes: overlong forms,
    // encoded surrogates and bad trailing bytes are not.
    const QByteArray piece = QByteArray::fromRawData(bytes.data() + i, qsizetype(length));
    const QString text = QString::fromUtf8(piece);
    return !text.contains(QChar::ReplacementCharacter) && text.toUtf8() == piece ? length : 0;
}

} // namespace

std::filesystem::path fsPath(const QString &text)
{
    std::string bytes;
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        bytes += QStringView(text).mid(runStart, end - runStart).toUtf8().toStdString();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isStandIn(text, i)) {
            flush(i);
            bytes.push_back(static_cast<char>(text.at(i).unicode() - kStandInBase));
            runStart = i + 1;
        }
    }
    flush(text.size());
    return std::filesystem::path(bytes);
}

QString textOfPath(const std::filesystem::path &path)
{
    return textOfBytes(path.native());
}

QString textOfBytes(const std::string &bytes)
{
    QString text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t end = i;
        while (end < bytes.size()) {
            const std::size_t length = utf8Length(bytes, end);
            if (length == 0)
                break;
            end += length;
        }
        text += QString::fromUtf8(bytes.data() + i, qsizetype(end - i));
        if (end < bytes.size()) {
            text += QChar(char16_t(kStandInBase + static_cast<unsigned char>(bytes[end])));
            ++end;
        }
        i = end;
    }
    return text;
}

} // namespace velmora
