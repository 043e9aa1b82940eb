#include "app/port_menu.h"

#include "texts/failure_texts.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <memory>

namespace velmora {

PortMenu::PortMenu(QLineEdit *box, std::function<QList<PortEntry>()> listPorts)
    : QObject(box)
    , m_box(box)
    , m_listPorts(std::move(listPorts))
{
    m_box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_box, &QWidget::customContextMenuRequested, this, &PortMenu::open);
    m_box->installEventFilter(this);
}

bool PortMenu::eventFilter(QObject *watched, QEvent *event)
{
    // F4 opens the list below the box, as it does for drop-down lists.
    if (watched == m_box && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F4
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        open(QPoint(0, m_box->height()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QMenu *PortMenu::build(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("端口菜单"));
    const QList<PortEntry> ports = m_listPorts ? m_listPorts() : QList<PortEntry> {};
    if (ports.isEmpty())
        menu->addAction(QStringLiteral("没有找到串口"))->setEnabled(false);
    for (const PortEntry &port : ports) {
        QAction *choice = menu->addAction(portEntryText(port));
        // A port that no number reaches, or a pin whose device is missing,
        // is shown but cannot be chosen.
        choice->setEnabled(port.number > 0 && !port.device.isEmpty());
        const int number = port.number;
        connect(choice, &QAction::triggered, m_box,
            [box = m_box, number] { box->setText(QString::number(number)); });
    }
    // The box's own edit actions stay within reach below the ports.
    QMenu *edit = m_box->createStandardContextMenu();
    menu->addSeparator();
    for (QAction *action : edit->actions())
        menu->addAction(action);
    edit->setParent(menu, edit->windowFlags());
    return menu;
}

void PortMenu::open(const QPoint &at)
{
    const std::unique_ptr<QMenu> menu(build(m_box));
    menu->exec(m_box->mapToGlobal(at));
}

} // namespace velmora
