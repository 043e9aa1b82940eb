/*
 * Test helpers that turn UTF-8 text into GBK bytes and back, through the program's own GBK
 * conversion and QString.
 */
#include "gbk.h"

#include "model/gbk_text.h"

#include <QString>

namespace velmora::test {

std::string gbk(const char *utf8)
{
    return toGbkString(QString::fromUtf8(utf8));
}

std::string gbk(const std::string &utf8)
{
    return gbk(utf8.c_str());
}

std::string utf8FromGbk(const std::string &gbkBytes)
{
    return fromGbk(gbkBytes).toStdString();
}

} // namespace velmora::test
