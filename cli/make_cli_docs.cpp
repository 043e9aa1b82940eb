// Writes velmora-cli's manual page and bash completion, for the build to
// install: make_cli_docs MANUAL_PAGE COMPLETION_SCRIPT

#include "cli/cli_docs.h"

#include <QFile>
#include <QString>

#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_cli_docs MANUAL_PAGE COMPLETION_SCRIPT\n");
        return 2;
    }
    const bool written = writeFile(argv[1], velmora::cli::manualPage(QStringLiteral(VELMORA_VERSION)))
        && writeFile(argv[2], velmora::cli::bashCompletion());
    return written ? 0 : 1;
}
