#include "config/file_locations.h"

#include <QDir>
#include <QFile>

#include <string>

namespace velmora {

namespace {

// The two forms a path's native string takes: bytes (POSIX), UTF-16
// (Windows); each system uses one of them.
[[maybe_unused]] QString nativeText(const std::string &bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

[[maybe_unused]] QString nativeText(const std::wstring &wide)
{
    return QString::fromStdWString(wide);
}

} // namespace

QString programTitleText()
{
    return QStringLiteral("Velmora_V1.02");
}

QString configurationFileFilter()
{
    return QStringLiteral("配置文件(*.mbqdx)|*.mbqdx");
}

std::filesystem::path automaticConfigFile(const std::filesystem::path &folder)
{
    return folder / std::filesystem::path(u"配置.qdx");
}

std::filesystem::path deviceLibraryFile(const std::filesystem::path &folder)
{
    return folder / std::filesystem::path(u"设备库.json");
}

QString automaticConfigPath(const QString &runDirectory)
{
    return runDirectory + QDir::separator() + QStringLiteral("配置.qdx");
}

QString displayPath(const std::filesystem::path &path)
{
    return nativeText(path.native());
}

} // namespace velmora
