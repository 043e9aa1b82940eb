#pragma once

class QFileDialog;
class QString;

namespace velmora {

// Which file dialog 通用对话框1 is, per system: the system's own on Windows
// (its sidebar with Desktop and Documents, its language), Qt's own
// elsewhere (the window's style, and the same look on every desktop). Both
// keep the one filter and the state between uses.
void chooseFileDialogKind(QFileDialog &dialog);

// The folder the dialog opens in while no file has been opened or saved in
// this run: on Windows the user's Documents, as the program started from the
// Start menu runs in its install folder, where the user's files do not
// belong; empty elsewhere, for Qt's own choice (the current folder, the home
// folder for a desktop's launcher).
QString firstDialogFolder();

} // namespace velmora
