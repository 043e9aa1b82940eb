#pragma once

// The operation record (记录.csv) read back by the tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmora::test {

// The record's lines after its head, each split into its columns (the
// tests' values hold no comma); empty when there is no record. `head` gets
// the first line, byte-order mark included.
inline std::vector<QStringList> recordLines(const QString &file, QByteArray *head = nullptr)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = in.readAll().split('\n');
    std::vector<QStringList> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == 0) {
            if (head)
                *head = line;
            continue;
        }
        if (!line.isEmpty())
            out.push_back(QString::fromUtf8(line).split(QLatin1Char(',')));
    }
    return out;
}

// The record's columns.
enum RecordColumn { kTime, kProgram, kOperation, kPort, kDevice, kFile, kHash, kSlots, kResult, kDuration };

} // namespace velmora::test
