/*
 * Settles a copy that an unfinished save left beside a configuration file, before that file is
 * loaded or used. findUnfinishedSave reports the copy's state: a copy the same as the file is
 * deleted, an incomplete one is renamed aside, and only a whole, differing copy leads to a message
 * box. In that box the user keeps the file's content, restores the copy, or puts off the choice.
 * The returned LeftoverOutcome carries a short status-bar notice, a longer message for a box, and
 * fileUsable, which is false whenever the copy is still unsettled or could not be handled.
 */
#include "app/leftover_copy.h"

#include "config/file_locations.h"
#include "config/file_replace.h"
#include "config/unfinished_save.h"
#include "texts/failure_texts.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora {

LeftoverOutcome settleLeftoverCopy(QWidget *window, const std::filesystem::path &file)
{
    const auto found = findUnfinishedSave(file);
    // No copy beside the file: the default outcome, with an empty notice and message.
    if (!found)
        return {};
    const QString filePath = displayPath(found->file);
    const QString copyPath = displayPath(found->copy);
    LeftoverOutcome outcome;
    switch (found->state) {
    case UnfinishedSave::Copy::SameAsFile:
        // The save stopped before the file changed: nothing to choose.
        if (const auto dropped = dropLeftoverCopy(file); !dropped) {
            outcome.fileUsable = false;
            outcome.notice = QStringLiteral("副本 %1 未能删除，%2 暂不保存").arg(copyPath, filePath);
            outcome.message
                = QStringLiteral("副本未能处理：%1\n%2").arg(copyPath, fileErrorText(dropped.reason()));
        }
        return outcome;
    case UnfinishedSave::Copy::NotWhole:
        // Restoring it would lose what the file holds; deleting it might
        // lose the only old bytes there are. It goes aside, under a name
        // the user sees.
        if (const auto aside = setCopyAside(*found)) {
            outcome.notice = QStringLiteral("不完整的副本已改名为 %1").arg(displayPath(aside.value()));
            outcome.message
                = QStringLiteral("上次保存 %1 时留下的副本不完整，没有用它恢复，文件保持现在的内容。\n"
                                 "副本已改名为 %2 保留。\n\n%3")
                      .arg(filePath, displayPath(aside.value()), unfinishedSaveHoldings(*found));
        } else {
            outcome.fileUsable = false;
            outcome.notice = QStringLiteral("不完整的副本 %1 未能改名，%2 暂不保存").arg(copyPath, filePath);
            outcome.message = unfinishedSaveText(*found) + QStringLiteral("\n\n副本未能改名：")
                + fileErrorText(aside.reason());
        }
        return outcome;
    case UnfinishedSave::Copy::Whole: break;
    }

    // A whole copy that differs from the file: either side may be the one worth keeping, so the
    // user decides.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("信息："),
        QStringLiteral("上次保存 %1 时未完成，文件可能新旧内容混杂。\n原内容的副本：%2\n\n%3\n\n"
                       "保留文件现在的内容（删除副本），还是用副本恢复原内容？\n"
                       "关闭此框则都不改动，文件在处理副本之前不会保存。")
            .arg(filePath, copyPath, unfinishedSaveHoldings(*found)),
        QMessageBox::NoButton, window);
    QPushButton *keep = box.addButton(QStringLiteral("保留现在的内容"), QMessageBox::AcceptRole);
    QPushButton *restore = box.addButton(QStringLiteral("恢复原内容"), QMessageBox::DestructiveRole);
    QPushButton *later = box.addButton(QStringLiteral("暂不处理"), QMessageBox::RejectRole);
    // Return keeps what the file holds (where there is no file to keep, it
    // brings the copy back); Escape and the close button change nothing.
    box.setDefaultButton(found->inFile.readable ? keep : restore);
    box.setEscapeButton(later);
    box.exec();
    // Any other button, Escape or the close button leaves the file and the copy as they are;
    // fileUsable false tells callers not to save over the file.
    if (box.clickedButton() != keep && box.clickedButton() != restore) {
        outcome.fileUsable = false;
        outcome.notice = QStringLiteral("上次保存未完成的副本仍在，%1 暂不保存").arg(filePath);
        return outcome;
    }
    const bool restoring = box.clickedButton() == restore;
    // Restoring brings the copy's content back; keeping deletes the copy. A failure in either
    // leaves the file unusable, with the reason in the message.
    if (const auto done = restoring ? restoreLeftoverCopy(file) : dropLeftoverCopy(file); !done) {
        outcome.fileUsable = false;
        outcome.notice = QStringLiteral("副本 %1 未能处理，%2 暂不保存").arg(copyPath, filePath);
        outcome.message = QStringLiteral("副本未能处理：%1\n%2").arg(copyPath, fileErrorText(done.reason()));
        return outcome;
    }
    // On success only the notice is set: the message stays empty, so callers show no box for it.
    outcome.notice = restoring ? QStringLiteral("已用副本恢复 %1").arg(filePath)
                               : QStringLiteral("已保留 %1 现在的内容，副本已删除").arg(filePath);
    return outcome;
}

} // namespace velmora
