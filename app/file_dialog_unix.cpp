#include "app/file_dialog.h"

#include <QFileDialog>
#include <QString>

namespace velmora {

void chooseFileDialogKind(QFileDialog &dialog)
{
    // A desktop's own dialog (through a platform theme) would differ from
    // desktop to desktop and not take the window's style.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
}

QString firstDialogFolder()
{
    return {};
}

} // namespace velmora
