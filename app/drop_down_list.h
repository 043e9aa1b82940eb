#pragma once

#include <QComboBox>

namespace velmora {

// A drop-down list that, dropped, is kDroppedHeight pixels tall together
// with its list, whatever its items; the list scrolls when they do not fit.
class DropDownList : public QComboBox {
    Q_OBJECT
public:
    static constexpr int kDroppedHeight = 160;

    explicit DropDownList(QWidget *parent = nullptr);

    void showPopup() override;
};

} // namespace velmora
