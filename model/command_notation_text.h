#pragma once

// The Chinese words for command notation, checksums and command texts, so
// that the window's command helper and box hints and the command line say
// the same thing the same way (Qt Core, no widget).

#include "model/command_notation.h"
#include "model/slot_table.h"

#include <QString>

#include <string_view>

namespace velmora {

struct CommandSlot;

// A view of a QString's UTF-16 text for buildCommand, valid while the text
// lives unchanged.
std::u16string_view utf16View(const QString &text);

// ASCII text made by the notation formatters.
QString fromAscii(std::string_view ascii);

// Why an input fault keeps the text from becoming a command.
QString notationProblemText(NotationProblem problem);

// One fault in full: where it stands in `input` (the character counted from
// 1, or the run of characters, and the text there), why, and for a length
// or range fault the numbers of `build`. For example: 第 3 个字符“中”：不是
// ASCII 字符……, 第 1–2 个字符“开机”：……
QString describeNotationError(const NotationError &error, const QString &input, const CommandBuild &build);

// The character number (from 1) of a UTF-16 position in `input`: a
// character beyond the basic plane counts once.
qsizetype characterNumber(const QString &input, std::size_t position);

// "sum8（累加和的低字节）" and the like.
QString checksumTitle(ChecksumKind kind);

// A byte count against the limit: "7 / 20 字节".
QString byteCountText(std::size_t count);

// The warning for a command text that a write refuses or sends otherwise
// than it reads (an odd number of digits); empty for a text that is fine.
// `checkedByWrite`: whether a write checks the slot's text at all; one it
// does not check goes out as it stands, with 0 for what is no digit.
QString commandTextWarning(const CommandTextInspection &inspection, bool checkedByWrite = true);

// A group's name as the window shows it: "投影机".
QString groupCaption(DeviceGroup group);

// A slot's name as the window labels it: "电源开", "通道1开".
QString slotLabel(const CommandSlot &slot);

// A slot named in full, as the helper's caption and the command line's
// messages name it: the label with its group, unless the label already
// begins with it ("投影机 电源开", "时序器 通道1开", but "扩展3").
QString slotCaption(const CommandSlot &slot);

} // namespace velmora
