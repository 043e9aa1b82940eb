#pragma once

// Serial lock files of other programs (LCK..ttyUSB0 in /var/lock and the
// like): a port that a living process has locked is not opened, whatever the
// age or format of its lock.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora {

// The folders where serial programs of this system put their lock files.
QStringList systemLockFolders();

// The process id that a lock file names: ASCII digits, padded with blanks
// ("%10d\n") or followed by more lines, or a 4-byte binary id in the
// machine's byte order. 0 when the content names none.
qint64 lockFilePid(const QByteArray &content);

// The names under which a lock file for the device is looked for: LCK.. with
// the device's base name, and with its path below /dev, slashes as
// underscores (LCK..pts_5), the form QSerialPort writes.
QStringList lockFileNames(const QString &device);

// lockFileHolder's answer for something at a lock file's path that is no
// regular file (a FIFO, a folder, a device): it says nothing of a holder, but
// no program can lock the port while it is there, and reading it could
// wait for ever. The port counts as held by an unknown program.
inline constexpr qint64 kNotALockFile = -1;

// A living process holding the device through a lock file in one of the
// folders, or 0 when there is none; kNotALockFile, with its path in
// `strangeFile`, for a lock file's path taken by no regular file. Lock files
// that name an ended process are stale and are removed on the way.
qint64 lockFileHolder(const QString &device, const QStringList &folders, QString *strangeFile = nullptr);

// The name of a running process (minicom), where the system tells it;
// empty otherwise.
QString processName(qint64 pid);

} // namespace velmora
