/*
 * Reads the process id out of a lock file's bytes, as text first and then as a 4-byte binary int,
 * and lists the lock file names a device may be locked under.
 */
#include "link/lock_files.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velmora {

namespace {

bool isPidPadding(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

} // namespace

qint64 lockFilePid(const QByteArray &content)
{
    qsizetype i = 0;
    while (i < content.size() && isPidPadding(content.at(i)))
        ++i;
    const qsizetype digits = i;
    qint64 pid = 0;
    // Stopping once pid passes INT32_MAX keeps the sum from overflowing, and such a value then
    // gives 0. For example, "  4242\n" skips two blanks, reads 4242 and stops at the newline.
    while (i < content.size() && content.at(i) >= '0' && content.at(i) <= '9' && pid <= INT32_MAX) {
        pid = pid * 10 + (content.at(i) - '0');
        ++i;
    }
    const bool ascii = i > digits && (i == content.size() || isPidPadding(content.at(i)));
    if (ascii)
        return pid <= INT32_MAX ? pid : 0;
    // Old UUCP programs wrote the id as the int itself; four blanks or
    // digits are text, not such an id.
    const bool text = std::all_of(content.begin(), content.end(),
        [](char c) { return (c >= '0' && c <= '9') || (isPidPadding(c) && c != '\0'); });
    if (content.size() == 4 && !text) {
        std::int32_t binary = 0;
        std::memcpy(&binary, content.constData(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    return 0;
}

QStringList lockFileNames(const QString &device)
{
    const QString prefix = QStringLiteral("LCK..");
    // For /dev/pts/5 this gives LCK..5 and LCK..pts_5; for /dev/ttyUSB0 both forms are
    // LCK..ttyUSB0, which is kept once.
    QStringList names { prefix + QFileInfo(device).fileName() };
    const QString dev = QStringLiteral("/dev/");
    if (device.startsWith(dev)) {
        QString below = device.mid(dev.size());
        below.replace(u'/', u'_');
        const QString qtName = prefix + below;
        if (!names.contains(qtName))
            names.append(qtName);
    }
    return names;
}

} // namespace velmora
