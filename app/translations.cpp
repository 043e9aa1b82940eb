#include "app/translations.h"

#include <QCoreApplication>
#include <QTranslator>

namespace velmora {

bool installQtTranslations()
{
    // The application owns the translator, so it lives as long as any text
    // may be looked up.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral(":/velmora/translations/qtbase_zh_CN.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace velmora
