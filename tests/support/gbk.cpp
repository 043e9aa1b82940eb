#include "gbk.h"

#include "model/gbk.h"

#include <QString>

namespace velmora::test {

std::string gbk(const char *utf8)
{
    const QString text = QString::fromUtf8(utf8);
    return velmora::gbk::encode(std::u16string_view(QStringView(text).utf16(), std::size_t(text.size())));
}

std::string gbk(const std::string &utf8)
{
    return gbk(utf8.c_str());
}

std::string utf8FromGbk(const std::string &gbkBytes)
{
    const std::u16string text = velmora::gbk::decode(gbkBytes);
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size())).toStdString();
}

} // namespace velmora::test
