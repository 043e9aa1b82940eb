#include "app/file_dialog.h"

#include <QFileDialog>
#include <QStandardPaths>
#include <QString>

namespace velmora {

void chooseFileDialogKind(QFileDialog &dialog)
{
    // The dialog Windows users know: their folders in the sidebar, dates
    // and labels in the system's language.
    dialog.setOption(QFileDialog::DontUseNativeDialog, false);
}

QString firstDialogFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace velmora
