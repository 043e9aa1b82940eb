#pragma once

// The window's controls by what they are for, filled once where the
// controls are built. Each control also carries its layout name as its
// object name (编辑框1, 按钮001, …), which the catalogue gives.

#include "model/device_ports.h"
#include "model/slot_table.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;

namespace velmora {

class FeedbackBox;
class TabControl;

struct WindowControls {
    QLineEdit *portNumber = nullptr; // 编辑框1
    QLineEdit *baudRate = nullptr; // 编辑框2
    QPushButton *start = nullptr; // 按钮1 "启动" / "关闭"
    QPushButton *clearFeedback = nullptr; // 按钮3
    QCheckBox *alwaysOnTop = nullptr; // 选择框3
    FeedbackBox *feedback = nullptr; // 编辑框4
    QLineEdit *replyBuffer = nullptr; // 编辑框3, never shown
    QPushButton *openFile = nullptr; // 按钮003
    QPushButton *saveFileAs = nullptr; // 按钮004
    DevicePorts<QComboBox *> portRates {}; // 组合框1 to 组合框4
    QComboBox *interval = nullptr; // 组合框5
    QComboBox *binding = nullptr; // 组合框6
    QPushButton *writeData = nullptr; // 按钮001
    QPushButton *eraseData = nullptr; // 按钮002
    QPushButton *baudRates = nullptr; // 按钮009
    QPushButton *dataInterval = nullptr; // 按钮011
    TabControl *tabs = nullptr; // 选择夹1
    QProgressBar *progress = nullptr; // 进度条1
    QTextEdit *instructions = nullptr; // 超级编辑框1
    QLabel *serialPicture = nullptr; // 图片框1
    QLabel *typeCPicture = nullptr; // 图片框2
    PerSlot<QLineEdit *> commandBoxes; // the 79 command boxes
    QLabel *statusPart = nullptr; // the status bar's one part
    // The permanent field at the right of the status bar: the device the
    // port reached, why it did not open, or that its line went away.
    QLabel *portField = nullptr;

    // 按钮001, 按钮002, 按钮009 and 按钮011, in the order they are switched.
    std::array<QPushButton *, 4> deviceButtons() const
    {
        return { writeData, eraseData, baudRates, dataInterval };
    }
};

} // namespace velmora
