#pragma once

// The words both front ends use for what failed below them: a port that
// did not open, a line that failed, a file that could not be read or
// written. The layers below report reasons as values; only the front ends
// show them, and they show them alike.

#include "config/file_replace.h"
#include "link/serial_link.h"
#include "protocol/test_send.h"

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

// Why a test send sent nothing, or not all, as one sentence.
QString testSendFailureText(const TestSendFailure &failure, PortNaming naming = PortNaming::ByNumber);

} // namespace velmora
