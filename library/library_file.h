#pragma once

// The device library's file format: UTF-8 JSON that names itself
// ("format": "velmora-device-library", "version": 1) and holds one entry or
// many (docs/device-library-format.md). Reading checks everything and either
// gives the whole content or says where and why it refused; writing gives
// one text for one content, with keys in a fixed order and one command, one
// source, one note and one log mark per line, so that a diff of two files
// shows what changed.

#include "config/file_replace.h"
#include "library/device_entry.h"
#include "model/result.h"

#include <QByteArray>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>

#include <filesystem>

namespace velmora {

inline constexpr const char *kLibraryFormatName = "velmora-device-library";
inline constexpr int kLibraryFormatVersion = 1;
// Ten thousand entries with long notes and logs fit several times over; a
// larger file is refused before any of it is parsed.
inline constexpr qint64 kMaxLibraryFileBytes = 32LL * 1024 * 1024;

enum class JsonKind { Object, Array, String, Integer, Number };

struct LibraryError {
    enum class Kind {
        Unreadable, // the file could not be read (`file`)
        TooLarge, // over kMaxLibraryFileBytes (`number` bytes)
        NotUtf8, // a byte sequence that is no UTF-8, at line:column
        BrokenJson, // a syntax fault at line:column (`parseError`)
        NotALibrary, // no "format" naming this format
        NewerVersion, // a version (`number`) this program does not know
        WrongType, // the value at `path` is not `expected`
        Missing, // a key that must be there is not
        BadValue, // a value out of its range or list (`value`)
        UnknownGroup, // "group" names no group (`value`)
        UnknownSlot, // a command key that is no slot of the group (`value`)
        NotHex, // a command's hex text holds other characters
        HexTooLong, // a command's hex text is over 20 bytes (`number` bytes)
        EmptyHex, // a command without bytes
        DuplicateId, // two entries of one file share an id (`value`)
        DuplicateKey, // a key (`value`) twice in one object, at line:column
        ControlCharacter, // a raw control character (`number`) inside a text, at line:column
    };
    Kind kind = Kind::BrokenJson;
    FileError file; // Unreadable
    int line = 0; // NotUtf8, BrokenJson, DuplicateKey, ControlCharacter, DuplicateId: from 1
    int column = 0; // in characters, from 1
    QJsonParseError::ParseError parseError = QJsonParseError::NoError;
    int entryIndex = -1; // the entry (from 0) the fault is in; -1 at the top
    QString entryId; // its id, when it has one
    QString path; // the key within the entry or the top: "commands.电源开.hex"
    JsonKind expected = JsonKind::Object; // WrongType
    QString value;
    qint64 number = 0;
    // In a library folder: the file the fault is in; for a DuplicateId
    // across two of its files, `firstFile` holds the id first.
    std::filesystem::path inFile;
    std::filesystem::path firstFile;
};

// The content of a library file's bytes, or the first fault in them.
Result<LibraryContent, LibraryError> parseLibrary(const QByteArray &input);

// Reads and parses a file. A file over the size limit is refused from its
// size, without being read.
Result<LibraryContent, LibraryError> readLibraryFile(const std::filesystem::path &file);

// The file's text for a content: the same content always gives the same
// bytes, and parseLibrary gives that content back.
QByteArray writeLibrary(const LibraryContent &content);

// A JSON value as the file writes it on one line (an unknown key's value);
// empty for none.
QString jsonText(const QJsonValue &value);

// The words of the file for a parity ("none", "even", …).
QString parityWord(Parity parity);

} // namespace velmora
