#include "app/leftover_copy.h"

#include "config/file_locations.h"
#include "config/file_replace.h"
#include "texts/failure_texts.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora {

void offerLeftoverCopy(QWidget *window, const std::filesystem::path &file)
{
    const auto copy = leftoverCopyOf(file);
    if (!copy)
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("信息："),
        QStringLiteral("上次保存 %1 时未完成，文件可能新旧内容混杂。\n原内容的副本：%2\n\n"
                       "恢复原内容，还是保留文件现在的内容（删除副本）？")
            .arg(displayPath(file), displayPath(*copy)),
        QMessageBox::NoButton, window);
    QPushButton *restore = box.addButton(QStringLiteral("恢复原内容"), QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(QStringLiteral("保留现在的内容"), QMessageBox::DestructiveRole);
    // No "later": while the copy stays, no save may go over the file, and
    // the close would drop this session's edits without a word. A box
    // closed without a choice restores the whole old content.
    box.setDefaultButton(restore);
    box.setEscapeButton(restore);
    box.exec();
    const Result<void, FileError> done
        = box.clickedButton() == keep ? dropLeftoverCopy(file) : restoreLeftoverCopy(file);
    if (!done) {
        QMessageBox failed(QMessageBox::NoIcon, QStringLiteral("信息："),
            QStringLiteral("副本未能处理：%1\n%2").arg(displayPath(*copy), fileErrorText(done.reason())),
            QMessageBox::Ok, window);
        failed.exec();
    }
}

} // namespace velmora
