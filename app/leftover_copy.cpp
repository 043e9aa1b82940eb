#include "app/leftover_copy.h"

#include "config/file_locations.h"
#include "config/file_replace.h"
#include "protocol/failure_texts.h"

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
    box.addButton(QStringLiteral("以后再说"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    box.exec();
    Result<void, FileError> done;
    if (box.clickedButton() == restore)
        done = restoreLeftoverCopy(file);
    else if (box.clickedButton() == keep)
        done = dropLeftoverCopy(file);
    if (!done) {
        QMessageBox failed(QMessageBox::NoIcon, QStringLiteral("信息："),
            QStringLiteral("副本未能处理：%1\n%2").arg(displayPath(*copy), fileErrorText(done.reason())),
            QMessageBox::Ok, window);
        failed.exec();
    }
}

} // namespace velmora
