/*
 * Bridges Qt strings and GBK bytes by passing UTF-16 units straight to gbk::encode and
 * gbk::decode, so their replacements ("?" when encoding, U+FFFD when decoding) come through
 * unchanged.
 */
#include "model/gbk_text.h"

#include "model/gbk.h"

namespace velmora {

std::string toGbkString(const QString &text)
{
    return gbk::encode(std::u16string_view(QStringView(text).utf16(), std::size_t(text.size())));
}

QByteArray toGbk(const QString &text)
{
    const std::string bytes = toGbkString(text);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QString fromGbk(std::string_view gbk)
{
    const std::u16string text = gbk::decode(gbk);
    return QString(reinterpret_cast<const QChar *>(text.data()), qsizetype(text.size()));
}

QString fromGbk(const QByteArray &gbk)
{
    return fromGbk(std::string_view(gbk.constData(), std::size_t(gbk.size())));
}

} // namespace velmora
