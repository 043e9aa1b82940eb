#include "config/file_locations.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

Result<std::filesystem::path, std::error_code> programFolder()
{
    // Windows hands the module's path over as UTF-16: Qt's text is exact,
    // but with Qt's separators, which the caption must not show.
    const std::filesystem::path program(fsPath(QCoreApplication::applicationFilePath()));
    if (!program.is_absolute() || !program.has_parent_path())
        return failure(std::make_error_code(std::errc::no_such_file_or_directory));
    return program.parent_path();
}

std::filesystem::path fsPath(const QString &text)
{
    return std::filesystem::path(QDir::toNativeSeparators(text).toStdWString());
}

// Windows hands arguments over as UTF-16 already; bytes are UTF-8 here.
QString textOfPath(const std::filesystem::path &path)
{
    return QString::fromStdWString(path.native());
}

QString textOfBytes(const std::string &bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace velmora
