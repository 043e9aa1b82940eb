#pragma once

// The menu of present ports on the port-number box: a right click or F4 in
// the box opens it, each entry names the port number that reaches a port,
// the device and the adapter, and choosing one puts its number into the
// box. The box's own edit actions follow below the ports.

#include "link/port_resolver.h"

#include <QObject>

#include <functional>

class QLineEdit;
class QMenu;
class QPoint;

namespace velmora {

class PortMenu : public QObject {
    Q_OBJECT
public:
    PortMenu(QLineEdit *box, std::function<QList<PortEntry>()> listPorts);

    // The menu as it would open now, owned by the caller; its object name is
    // "端口菜单".
    QMenu *build(QWidget *parent) const;

    // Opens the menu at a point of the box and waits for the choice.
    void open(const QPoint &at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_box;
    std::function<QList<PortEntry>()> m_listPorts;
};

} // namespace velmora
