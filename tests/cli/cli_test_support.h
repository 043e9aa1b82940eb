#pragma once

// What the in-process tests of velmora-cli share: a console that records
// the output streams, and the record file read back.

#include "cli/console.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <mutex>
#include <vector>

namespace velmora::test {

class RecordingConsole : public cli::Console {
public:
    explicit RecordingConsole(bool terminal)
        : m_terminal(terminal)
    {
    }
    void out(const QString &text) override
    {
        const std::lock_guard lock(m_mutex);
        outText += text;
    }
    void err(const QString &text) override
    {
        const std::lock_guard lock(m_mutex);
        errText += text;
    }
    bool errIsTerminal() const override { return m_terminal; }

    QString outText;
    QString errText;

private:
    bool m_terminal;
    std::mutex m_mutex;
};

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
