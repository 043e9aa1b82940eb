#pragma once

// The words both front ends use for the device library: why a library file
// was refused, how far a command is trusted, what an apply warns about and
// what an import would change.

#include "library/library_apply.h"
#include "library/library_file.h"
#include "library/library_import.h"
#include "library/library_merge.h"
#include "library/library_trust.h"

#include <QString>

namespace velmora {

// Why a library file was refused, with the place: "第 3 行第 14 列：…" or
// "条目 epson-escvp21 的 commands.电源开.hex：…". Without the file's name,
// but for the file of a library folder the fault is in (inFile).
QString libraryErrorText(const LibraryError &error);

// "参考", "已验证 3 次（最近 2026-12-13）", "无效（2026-12-13）".
QString trustText(const Trust &trust);

// "有效" or "无效", as the log and the test send's mark buttons say it.
QString markResultText(MarkResult result);

// A line setting as people write it: "9600 8-N-1", "38400 8-E-1".
QString lineSettingsText(const LineSettings &line);

// Why an apply may not reach the device: which setting, and that the
// controller's port cannot set it.
QString lineWarningText(LineWarning warning, const LineSettings &line);

// Why each of the entry's models written as a range is none ("型号“…”不是
// 有效的范围：…，按原文查找"); empty when all are sound.
QStringList modelFormWarnings(const DeviceEntry &entry);

// An entry in one line for lists, empty parts left out: "epson-escvp21
// 投影机  Epson  EB-X9, EB-X92  ESC/VP21".
QString entrySummary(const DeviceEntry &entry);

// What an import step would do, as lines: the first says what happens to
// the entry, the others (indented by two spaces) each change, command by
// command and field by field.
QStringList importStepLines(const ImportStep &step);

// A conflict command by command: the base (where at hand), theirs and
// yours, and which side alone changed it; then the other members that differ.
QStringList conflictLines(const EntryConflict &conflict);

// A command's hex text for a change line; "（空）" for none.
QString commandHexText(const QString &hex);

// Why the user's library could not be saved (without the file's name).
QString librarySaveErrorText(const LibrarySaveError &error);

} // namespace velmora
