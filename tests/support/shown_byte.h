#pragma once

// A received byte as the session's reply text shows it ("7F "): how tests
// and benchmarks follow a flood through what the window shows, without a
// hook of their own on the receive path.

#include <QString>

namespace velmora::test {

// The byte a piece of reply text shows, or -1 for any other text (a
// reply's line break, a decoded panel report).
inline int shownByte(const QString &text)
{
    const auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        return -1;
    };
    if (text.size() != 3 || text[2] != QLatin1Char(' '))
        return -1;
    const int high = digit(text[0]);
    const int low = digit(text[1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

} // namespace velmora::test
