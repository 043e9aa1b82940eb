// Writes velmora-cli's manual page and bash completion, and the other
// programs' manual pages from their sources, for the build to install:
//   make_cli_docs MANUAL_PAGE COMPLETION_SCRIPT [SOURCE_PAGE PAGE]...

#include "cli/cli_docs.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

// Returns true only when the file opens, every byte of the UTF-8 text is written and the flush
// succeeds; otherwise it prints the path on stderr.
bool writeFile(const char *path, const QString &text)
{
    QFile file(QString::fromLocal8Bit(path));
    const QByteArray bytes = text.toUtf8();
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()
        && file.flush())
        return true;
    std::fprintf(stderr, "make_cli_docs: cannot write %s\n", path);
    return false;
}

bool readFile(const char *path, QString &text)
{
    QFile file(QString::fromLocal8Bit(path));
    if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(file.readAll());
        return true;
    }
    std::fprintf(stderr, "make_cli_docs: cannot read %s\n", path);
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Two output paths come first, then source and page paths in pairs, so the argument count,
    // program name included, must be odd and at least three; status 2 marks bad usage.
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: make_cli_docs MANUAL_PAGE COMPLETION_SCRIPT [SOURCE_PAGE PAGE]...\n");
        return 2;
    }
    const QString version = QStringLiteral(VELMORA_VERSION);
    bool written = writeFile(argv[1], velmora::cli::manualPage(version))
        && writeFile(argv[2], velmora::cli::bashCompletion());
    // Stops at the first failed read or write, leaving later pages unwritten, and the exit status
    // is then 1.
    for (int i = 3; written && i + 1 < argc; i += 2) {
        QString source;
        written
            = readFile(argv[i], source) && writeFile(argv[i + 1], velmora::cli::manualText(source, version));
    }
    return written ? 0 : 1;
}
