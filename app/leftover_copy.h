#pragma once

// A copy of the old content that an unfinished save in place left beside a
// configuration file: looked at first, then offered back, never used or
// lost without the user's choice. The automatic file at start and every
// file the window opens go through here.

#include <QString>

#include <filesystem>

class QWidget;

namespace velmora {

struct LeftoverOutcome {
    // The file may be loaded and saved: there was no copy, the user chose,
    // or the copy was set aside. False: the box was closed without a choice
    // (nothing changed, the copy still blocks every save of the file), or
    // the choice could not be carried out.
    bool fileUsable = true;
    // What happened, for the status-bar field; empty when nothing did.
    QString notice;
    // A message to show (what was set aside, what could not be done);
    // empty when none.
    QString message;
};

// A copy identical to the file is removed; one that is no whole
// configuration (see findUnfinishedSave) is renamed aside and named, never
// restored; a whole one is offered in a box that says what the file and the
// copy each hold. Its default keeps the file's content (the copy is
// removed); closing it changes nothing.
LeftoverOutcome settleLeftoverCopy(QWidget *window, const std::filesystem::path &file);

} // namespace velmora
