#pragma once

// The words both front ends use for what failed below them: a port that
// did not open, a line that failed, a file that could not be read or
// written. The layers below report reasons as values; only the front ends
// show them, and they show them alike.

#include "config/file_replace.h"
#include "link/serial_link.h"
#include "model/slot_table.h"

#include <QString>

namespace velmora {

// How the user named the port: the window and `--port` by its number,
// `--device` by the device itself.
enum class PortNaming { ByNumber, ByDevice };

// Why the port did not open, as one sentence.
QString startFailureText(const StartError &error, PortNaming naming = PortNaming::ByNumber);

// Why a frame did not reach the line.
QString lineFaultText(LineFault fault);

// Why a file could not be read or written (without the file's name).
QString fileErrorText(const FileError &error);

// A slot as the window labels it, with its group where the label alone
// would not tell it apart: "时序器 通道1开", "投影机 电源开", "扩展3".
QString slotName(const CommandSlot &slot);

} // namespace velmora
