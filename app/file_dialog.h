#pragma once

class QFileDialog;

namespace velmora {

// Which file dialog 通用对话框1 is, per system: the system's own on Windows
// (its sidebar with Desktop and Documents, its language), Qt's own
// elsewhere (the window's style, and the same look on every desktop). Both
// keep the one filter and the state between uses.
void chooseFileDialogKind(QFileDialog &dialog);

} // namespace velmora
