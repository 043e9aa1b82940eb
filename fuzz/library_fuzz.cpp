// Fuzzes the device library reader on arbitrary file content and checks
// properties, not only the absence of crashes:
// - whatever it accepts, the writer writes, and the reader reads back as the
//   same content (the entries and every unknown key);
// - writing that again gives the same bytes: the written form is stable;
// - every accepted command's hex text is one a command box takes.

#include "library/library_file.h"
#include "model/command_text.h"
#include "model/gbk_text.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace velmora;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto first = parseLibrary(bytes);
    if (!first.ok())
        return 0;
    for (const DeviceEntry &entry : first.value().entries) {
        for (const EntryCommand &command : entry.commands) {
            const std::string stripped = stripSpaces(toGbkString(command.hex));
            if (stripped.empty() || checkCommandText(stripped) != CommandTextVerdict::Legal)
                std::abort();
        }
    }
    const QByteArray written = writeLibrary(first.value());
    const auto second = parseLibrary(written);
    if (!second.ok()) {
        std::fprintf(stderr, "the written form was refused:\n%s\n", written.constData());
        std::abort();
    }
    if (!(second.value().entries == first.value().entries)
        || second.value().unknown != first.value().unknown) {
        std::fprintf(stderr, "the written form reads as other content:\n%s\n", written.constData());
        std::abort();
    }
    if (writeLibrary(second.value()) != written)
        std::abort();
    return 0;
}
