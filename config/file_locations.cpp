#include "config/file_locations.h"

#include <QCoreApplication>
#include <QDir>

namespace velmora {

QString programTitleText()
{
    return QStringLiteral("Velmora_V1.02");
}

QString configurationFileFilter()
{
    return QStringLiteral("配置文件(*.mbqdx)|*.mbqdx");
}

QString runDirectory()
{
    const QString program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    return program.left(program.lastIndexOf(QDir::separator()));
}

QString automaticConfigPath(const QString &runDirectory)
{
    return runDirectory + QDir::separator() + QStringLiteral("配置.qdx");
}

} // namespace velmora
