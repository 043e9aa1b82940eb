/*
 * Holds the table of makers' names as on the device and in Chinese, and maps any written form of a
 * maker to all of its names. makerNames folds the typed text with foldForSearch and looks it up in
 * a hash, built on first use, that holds each row under its folded name and its folded Chinese
 * name.
 */
#include "library/maker_names.h"

#include "library/model_names.h"

#include <QHash>

#include <vector>

namespace velmora {

const std::vector<MakerNames> &makerTable()
{
    static const std::vector<MakerNames> table {
        { "Epson", "爱普生" },
        { "Sony", "索尼" },
        { "BenQ", "明基" },
        { "Optoma", "奥图码" },
        { "NEC", "" },
        { "Panasonic", "松下" },
        { "ViewSonic", "优派" },
        { "JVC", "杰伟世" },
        { "Acer", "宏碁" },
        { "Yamaha", "雅马哈" },
        { "Denon", "天龙" },
        { "Marantz", "马兰士" },
        { "Onkyo", "安桥" },
        { "Integra", "" },
        { "Pioneer", "先锋" },
        { "Oppo", "" },
        { "Panamax", "" },
        { "Black Box", "" },
        { "PureTools", "" },
    };
    return table;
}

QStringList makerNames(const QString &maker)
{
    // Folded name to its row, built once.
    static const QHash<QString, const MakerNames *> byName = [] {
        QHash<QString, const MakerNames *> names;
        for (const MakerNames &row : makerTable()) {
            names.insert(foldForSearch(QString::fromUtf8(row.name)), &row);
            if (*row.chinese != '\0')
                names.insert(foldForSearch(QString::fromUtf8(row.chinese)), &row);
        }
        return names;
    }();
    const MakerNames *row = byName.value(foldForSearch(maker));
    // An unknown maker comes back as typed, not folded.
    if (row == nullptr)
        return { maker };
    QStringList names { QString::fromUtf8(row->name) };
    if (*row->chinese != '\0')
        names << QString::fromUtf8(row->chinese);
    return names;
}

} // namespace velmora
