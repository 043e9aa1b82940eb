#pragma once

// The words both front ends use for what failed below them: a port that
// did not open, a line that failed, a file that could not be read or
// written. The layers below report reasons as values; only the front ends
// show them, and they show them alike.

#include "config/file_replace.h"
#include "config/unfinished_save.h"
#include "link/serial_link.h"
#include "protocol/test_send.h"

#include <QString>

#include <system_error>

namespace velmora {

// How the user named the port: the window and `--port` by its number,
// `--device` by the device itself.
enum class PortNaming { ByNumber, ByDevice };

// Why the port did not open, as one sentence.
QString startFailureText(const StartError &error, PortNaming naming = PortNaming::ByNumber);

// What a user does about a port this user may not open, where the system
// says: join the device's group (sudo usermod -aG dialout NAME), then log
// out and in; or only the new login when the user has joined already.
// Empty where there is no such remedy.
QString accessRemedyText(const StartError &error);

// A box that holds no number reads as 0: the port box then opens port 1,
// the rate box gives no rate at all.
QString portNotANumberText();
QString rateNotANumberText();

// A port's USB id as "1A86:7523"; empty where the port has none.
QString usbId(const PortEntry &entry);

// A port as the port menu and `velmora-cli ports` list it: its number, the
// device, the adapter's description and USB id where known, and the name
// it keeps when replugged: "端口 3  /dev/ttyUSB0  USB-SERIAL CH340  1A86:7523
// /dev/serial/by-id/…".
QString portEntryText(const PortEntry &entry);

// The port the link opened, for the status bar's field: the device and its
// description, and a warning where a number reached a computer's own serial
// port rather than a USB adapter.
QString openedPortText(const PortEntry &entry);
// The warning alone, for the command line; empty when there is none.
QString builtInPortWarning(const PortEntry &entry);

// The open line went away; the lost adapter is there again (`device`: where
// its port number leads now).
QString lineLostText(const QString &device);
QString lineBackText(const QString &device);

// A system error in the user's words: a table for those a user meets (no
// rights, no such file, busy, disk full, read-only, I/O), the number and the
// system's own words for the rest.
QString systemErrorText(const std::error_code &error);

// The program's own folder could not be found (the system's reason).
QString programFolderText(const std::error_code &error);

// Why a frame did not reach the line.
QString lineFaultText(LineFault fault);

// Why a file could not be read or written (without the file's name).
QString fileErrorText(const FileError &error);

// The window's session log could not be written in its temporary folder:
// the operations go on, the saved log lacks what was not written.
QString sessionLogNotWrittenText(const QString &folder, const FileError &error);

// What the file and the copy that an unfinished save left each hold, one
// line each: the number of commands, the size and the time last changed.
QString unfinishedSaveHoldings(const UnfinishedSave &found);

// Why a file beside which an unfinished save left its copy is not used, and
// what to do: with a whole copy, restore from it or delete it; with one that
// is not whole, look at the file and move the copy away.
QString unfinishedSaveText(const UnfinishedSave &found);

// Why a test send sent nothing, or not all, as one sentence.
QString testSendFailureText(const TestSendFailure &failure, PortNaming naming = PortNaming::ByNumber);

} // namespace velmora
