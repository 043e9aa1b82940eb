#pragma once

// The makers' names an installer may type: the name on the device and the
// one used in Chinese, kept in one table so that search, the starter set and
// anything else that names a maker agree.

#include <QString>
#include <QStringList>

#include <vector>

namespace velmora {

struct MakerNames {
    const char *name; // as on the device: "Epson"
    const char *chinese; // as sold in China: "爱普生"; empty for none in common use
};

// The makers the starter set knows, and more that an installer meets.
const std::vector<MakerNames> &makerTable();

// Every name of the maker written `maker` (in either language, in any letter
// case or width), or `maker` alone when the table does not know it.
QStringList makerNames(const QString &maker);

} // namespace velmora
