#include "app/main_window.h"

#include "app/control_catalogue.h"
#include "app/drop_down_list.h"
#include "app/feedback_box.h"
#include "app/file_commands.h"
#include "app/library_menus.h"
#include "app/loaded_bytes.h"
#include "app/operation_front_end.h"
#include "app/port_menu.h"
#include "app/reply_view.h"
#include "app/session_records.h"
#include "app/single_line_box.h"
#include "app/status_field.h"
#include "app/tab_control.h"
#include "app/visual_style.h"
#include "app/window_font.h"
#include "app/window_geometry.h"
#include "config/line_log.h"
#include "config/settings_folder.h"
#include "link/serial_link.h"
#include "model/gbk_text.h"
#include "model/slot_table.h"
#include "model/text_to_int.h"
#include "protocol/controller_session.h"
#include "resources/app_resources.h"
#include "texts/failure_texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOptionGroupBox>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <utility>

namespace velmora {

namespace {

constexpr int kClientWidth = 944;
constexpr int kLayoutBottom = 652; // bottom edge of the learning area
constexpr int kInstructionsPage = 2;

const QString kClosedStatus = QStringLiteral("状态：串口未打开...");

// A group box whose caption has a colour of its own.
class CaptionGroupBox : public QGroupBox {
public:
    CaptionGroupBox(const QString &title, QColor captionColor, QWidget *parent)
        : QGroupBox(title, parent)
        , m_captionColor(captionColor)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        // The colour goes into this paint's palette only, so the children
        // keep their black text.
        option.textColor = m_captionColor;
        option.palette.setColor(QPalette::WindowText, m_captionColor);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    }

private:
    QColor m_captionColor;
};

QImage fittedPicture(const QImage &image, const QSize &box)
{
    if (image.isNull() || (image.width() <= box.width() && image.height() <= box.height()))
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QSize layoutSize(const QString &name)
{
    for (const ControlSpec &spec : controlCatalogue()) {
        if (spec.name == name)
            return spec.geometry.size();
    }
    return {};
}

struct Pictures {
    QImage serial;
    QImage typeC;
    QImage icon;
};

// Decoding and scaling the pictures costs more than making most of the
// controls, so a worker does it meanwhile; only images cross threads.
std::future<Pictures> decodePictures()
{
    return std::async(std::launch::async, [] {
        return Pictures { fittedPicture(serialSwitchPicture(), layoutSize(QStringLiteral("图片框1"))),
            fittedPicture(typeCSwitchPicture(), layoutSize(QStringLiteral("图片框2"))), windowIconImage() };
    });
}

// Each control is made inside its parent: a widget made without one starts
// as a window of its own and pays for that again when it is moved in.
QWidget *createWidget(const ControlSpec &spec, QWidget *parent)
{
    switch (spec.kind) {
    case ControlKind::GroupBox:
        if (spec.name == QStringLiteral("分组框3"))
            return new CaptionGroupBox(spec.text, QColor(255, 0, 0), parent);
        return new QGroupBox(spec.text, parent);
    case ControlKind::Label:
    case ControlKind::TransparentLabel: return new QLabel(spec.text, parent);
    case ControlKind::PushButton: {
        auto *button = new QPushButton(spec.text, parent);
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::CheckBox: return new QCheckBox(spec.text, parent);
    case ControlKind::LineEdit: {
        auto *edit = new SingleLineBox(spec.text, parent);
        edit->setAlignment(Qt::AlignCenter);
        return edit;
    }
    case ControlKind::CommandBox: {
        auto *edit = new CommandBox(parent);
        edit->setFont(commandBoxFont());
        return edit;
    }
    case ControlKind::FeedbackBox: {
        auto *box = new FeedbackBox(kFeedbackMaxChars, parent);
        box->setTabChangesFocus(true); // Tab leaves every box
        return box;
    }
    case ControlKind::HiddenLineEdit: {
        auto *edit = new QLineEdit(parent);
        edit->setFocusPolicy(Qt::NoFocus);
        return edit;
    }
    case ControlKind::ComboBox: {
        auto *combo = new DropDownList(parent);
        combo->addItems(spec.items);
        combo->setCurrentIndex(spec.selected);
        return combo;
    }
    case ControlKind::TabControl: return new TabControl(tabPageTitles(), parent);
    case ControlKind::ProgressBar: {
        auto *bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::PictureBox: {
        auto *picture = new QLabel(parent);
        picture->setAlignment(Qt::AlignCenter);
        return picture;
    }
    case ControlKind::RichText: {
        auto *text = new QTextEdit(parent);
        text->setReadOnly(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setLineWrapMode(QTextEdit::WidgetWidth);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        QPalette palette = text->palette();
        palette.setColor(QPalette::Base, QColor(236, 236, 236));
        palette.setColor(QPalette::Text, Qt::black);
        text->setPalette(palette);
        // Out of the Tab chain, but a click gives it the focus, so that a
        // selection can be copied with the keyboard.
        text->setFocusPolicy(Qt::ClickFocus);
        return text;
    }
    }
    return new QWidget(parent);
}

// The control of a layout name, of the kind the catalogue makes for it. A
// missing one is a fault of the catalogue that no run can recover from.
template <typename T> T *take(const QHash<QString, QWidget *> &built, const QString &name)
{
    auto *control = qobject_cast<T *>(built.value(name));
    if (!control) {
        qCritical("the catalogue has no control %s of the expected kind", qUtf8Printable(name));
        std::abort();
    }
    return control;
}

// Where "配置.qdx" and ports/ are: beside the program, or in the user's
// configuration folder when the program's folder is not the user's to write
// or cannot be found (then `problem` says why).
struct SettingsPlace {
    std::filesystem::path folder;
    QString problem;
};

SettingsPlace settingsFolder(const MainWindowOptions &options)
{
    const std::filesystem::path user
        = fsPath(options.userConfigDirectory.isEmpty() ? userConfigDirectory() : options.userConfigDirectory);
    if (!options.runDirectory.isEmpty())
        return { settingsDirectory(fsPath(options.runDirectory), user), {} };
    const auto program = programFolder();
    if (!program)
        return { user,
            QStringLiteral("%1，设置保存在 %2").arg(programFolderText(program.reason()), displayPath(user)) };
    return { settingsDirectory(program.value(), user), {} };
}

} // namespace

MainWindow::MainWindow(const MainWindowOptions &options, QWidget *parent)
    : QMainWindow(parent)
    , m_loaded(std::make_unique<LoadedBytes>())
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    setWindowTitle(programTitleText());
    // The flat style is on before the controls are made, so each is
    // polished once, not once more when the style changes.
    applyVisualStyle(2);
    setFont(windowGuiFont());

    buildControls();

    const SettingsPlace settings = settingsFolder(options);
    m_files = std::make_unique<FileCommands>(
        this, settings.folder, [this] { return configuration(); },
        [this](const Configuration &values) { showConfiguration(values); });

    WindowFrontEnd::Controls frontControls;
    frontControls.progress = m_ui.progress;
    frontControls.deviceButtons = m_ui.deviceButtons();
    frontControls.restingWhileBusy = { m_ui.start, m_ui.openFile };
    frontControls.portStarted = [this] { return m_portStarted; };
    frontControls.closing = [this] { return m_closing; };
    m_frontEnd = std::make_unique<WindowFrontEnd>(std::move(frontControls));
    // The menu and the start find ports through one numbering.
    SessionSetup setup;
    const std::filesystem::path pins = settings.folder;
    setup.resolver = options.portResolver;
    setup.portList = options.portList;
    if (!options.portResolver && !options.portList) {
        setup.resolver = defaultPortResolver([pins] { return pins; });
        setup.portList = defaultPortLister([pins] { return pins; });
    }
    setup.pause = options.pause;
    // The names the window's components have always had.
    setup.linkName = QStringLiteral("端口1");
    setup.timerName = QStringLiteral("时钟1");
    setup.lockFolders = options.lockFolders;
    // The command helpers' test sends number ports as 端口号 does, and keep
    // off the port the window has open.
    TestSendPorts testSendPorts;
    testSendPorts.resolver = setup.resolver ? setup.resolver : resolverFromList(setup.portList);
    testSendPorts.choice = std::make_shared<TestSendChoice>();
    m_session = std::make_unique<ControllerSession>(*m_frontEnd, std::move(setup));
    m_records = std::make_unique<SessionRecords>(
        *m_session, m_ui.feedback, settings.folder, [this] { return m_closing; },
        [this](const QString &text) {
            // Beside what the field says already: the port it opened, say.
            const QString before = portFieldText();
            setPortField(before.isEmpty() ? text : before + QStringLiteral("；") + text);
        },
        this, options.sessionLogBytes > 0 ? options.sessionLogBytes : LineLog::kKeptBytes);
    m_portMenu = new PortMenu(m_ui.portNumber, [this] { return m_session->ports(); });
    testSendPorts.controllerDevice = [session = QPointer<ControllerSession>(m_session.get())] {
        return session ? session->openDevice() : QString();
    };
    testSendPorts.portList = [session = QPointer<ControllerSession>(m_session.get())] {
        return session ? session->ports() : QList<PortEntry> {};
    };
    testSendPorts.controllerPort = [box = QPointer<QLineEdit>(m_ui.portNumber)] {
        return box ? textToInt(toGbkString(box->text())) : 0;
    };
    LibraryMenus::Setup library;
    library.window = this;
    library.controls = &m_ui;
    library.settingsFolder = settings.folder;
    library.userFolder
        = fsPath(options.userConfigDirectory.isEmpty() ? userConfigDirectory() : options.userConfigDirectory);
    library.ports = testSendPorts;
    library.say = [this](const QString &text) { setPortField(text); };
    m_library = new LibraryMenus(std::move(library), this);
    for (const CommandSlot &slot : SlotTable::all()) {
        auto *commandBox = qobject_cast<CommandBox *>(m_ui.commandBoxes[slot]);
        if (!commandBox)
            continue;
        commandBox->setTestSendPorts(testSendPorts);
        commandBox->setMenuExtension(
            [menus = m_library, group = slot.group](QMenu &menu) { menus->addGroupItems(menu, group); });
    }

    wireHandlers();
    setPortField(settings.problem);

    setFixedSize(layoutClientSize());
    if (const QScreen *screen = this->screen())
        move(centredPlace(kLayoutOuterSize, screen->availableGeometry()));

    onMainWindowCreated();
}

MainWindow::~MainWindow()
{
    onMainWindowDestroying();
}

void MainWindow::buildControls()
{
    std::future<Pictures> decoding = decodePictures();
    auto *client = new QWidget(this);
    setCentralWidget(client);
    QHash<QString, QWidget *> built;
    TabControl *tabs = nullptr;
    for (const ControlSpec &spec : controlCatalogue()) {
        const bool onPage = spec.page >= 0 && tabs;
        QWidget *parent
            = onPage ? tabs->page(spec.page) : (spec.parent.isEmpty() ? client : built.value(spec.parent));
        QWidget *widget = createWidget(spec, parent);
        widget->setObjectName(spec.name);
        if (onPage)
            tabs->placeOnPage(spec.page, widget, spec.geometry);
        else
            widget->setGeometry(spec.geometry);
        if (spec.kind == ControlKind::TabControl)
            tabs = static_cast<TabControl *>(widget);
        if (spec.kind == ControlKind::HiddenLineEdit)
            widget->hide();
        built.insert(spec.name, widget);
    }

    m_ui.portNumber = take<QLineEdit>(built, QStringLiteral("编辑框1"));
    m_ui.baudRate = take<QLineEdit>(built, QStringLiteral("编辑框2"));
    m_ui.start = take<QPushButton>(built, QStringLiteral("按钮1"));
    m_ui.clearFeedback = take<QPushButton>(built, QStringLiteral("按钮3"));
    m_ui.alwaysOnTop = take<QCheckBox>(built, QStringLiteral("选择框3"));
    m_ui.feedback = take<FeedbackBox>(built, QStringLiteral("编辑框4"));
    m_ui.replyBuffer = take<QLineEdit>(built, QStringLiteral("编辑框3"));
    m_ui.openFile = take<QPushButton>(built, QStringLiteral("按钮003"));
    m_ui.saveFileAs = take<QPushButton>(built, QStringLiteral("按钮004"));
    m_ui.portRates = { .sequencer = take<QComboBox>(built, QStringLiteral("组合框1")),
        .projector = take<QComboBox>(built, QStringLiteral("组合框2")),
        .player = take<QComboBox>(built, QStringLiteral("组合框3")),
        .amplifier = take<QComboBox>(built, QStringLiteral("组合框4")) };
    m_ui.interval = take<QComboBox>(built, QStringLiteral("组合框5"));
    m_ui.binding = take<QComboBox>(built, QStringLiteral("组合框6"));
    m_ui.writeData = take<QPushButton>(built, QStringLiteral("按钮001"));
    m_ui.eraseData = take<QPushButton>(built, QStringLiteral("按钮002"));
    m_ui.baudRates = take<QPushButton>(built, QStringLiteral("按钮009"));
    m_ui.dataInterval = take<QPushButton>(built, QStringLiteral("按钮011"));
    m_ui.tabs = take<TabControl>(built, tabControlName());
    m_ui.progress = take<QProgressBar>(built, QStringLiteral("进度条1"));
    m_ui.instructions = take<QTextEdit>(built, QStringLiteral("超级编辑框1"));
    m_ui.serialPicture = take<QLabel>(built, QStringLiteral("图片框1"));
    m_ui.typeCPicture = take<QLabel>(built, QStringLiteral("图片框2"));
    for (const CommandSlot &slot : SlotTable::all())
        m_ui.commandBoxes[slot] = take<QLineEdit>(built, fromGbk(slot.control));

    const Pictures pictures = decoding.get();
    m_ui.serialPicture->setPixmap(QPixmap::fromImage(pictures.serial));
    m_ui.typeCPicture->setPixmap(QPixmap::fromImage(pictures.typeC));
    setWindowIcon(QIcon(QPixmap::fromImage(pictures.icon)));
    QString instructions = fromGbk(instructionsTextGbk());
    instructions.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_ui.instructions->setPlainText(instructions);

    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("状态条1"));
    bar->setSizeGripEnabled(false);
    m_ui.statusPart = new QLabel(QStringLiteral("状态："), bar);
    m_ui.statusPart->setFixedWidth(kStatusPartWidth);
    bar->addWidget(m_ui.statusPart);
    auto *field = new StatusField(bar);
    field->setObjectName(QStringLiteral("portField"));
    m_ui.portField = field;
    bar->addPermanentWidget(field, 1);
}

void MainWindow::wireHandlers()
{
    const std::pair<QPushButton *, void (MainWindow::*)()> clicks[] = {
        { m_ui.start, &MainWindow::startSerialLink },
        { m_ui.clearFeedback, &MainWindow::clearFeedback },
        { m_ui.writeData, &MainWindow::writeLearnedData },
        { m_ui.eraseData, &MainWindow::eraseData },
        { m_ui.dataInterval, &MainWindow::setDataInterval },
        { m_ui.baudRates, &MainWindow::setBaudRates },
    };
    for (const auto &[button, handler] : clicks)
        connect(button, &QPushButton::clicked, this, handler);
    connect(m_ui.alwaysOnTop, &QCheckBox::clicked, this, &MainWindow::applyAlwaysOnTop);
    connect(m_ui.openFile, &QPushButton::clicked, this, [this] { m_files->openConfigurationFile(); });
    connect(m_ui.saveFileAs, &QPushButton::clicked, this, [this] { m_files->saveConfigurationAs(); });

    // A box takes no more than it can keep; what it left out is said.
    const auto cut = [this] {
        setPortField(QStringLiteral("文字过长：编辑框最多容纳 %1 个字符，多出的部分已舍去")
                         .arg(SingleLineBox::kMaxLength));
    };
    connect(m_ui.portNumber, &QLineEdit::inputRejected, this, cut);
    connect(m_ui.baudRate, &QLineEdit::inputRejected, this, cut);
    for (QLineEdit *box : m_ui.commandBoxes)
        connect(box, &QLineEdit::inputRejected, this, cut);

    showReplies(*m_session, m_ui.feedback, m_ui.portRates.sequencer);

    connect(m_session.get(), &ControllerSession::lineLost, this, &MainWindow::onLineLost);
    connect(m_session.get(), &ControllerSession::lineBack, this,
        [this](const QString &device) { setPortField(lineBackText(device)); });
}

void MainWindow::onMainWindowCreated()
{
    m_files->setProgramTitle(programTitleText());
    setStatusText(kClosedStatus);
    m_ui.feedback->clearText();
    if (const QString notice = m_files->loadAtStartup(); !notice.isEmpty()) {
        const QString before = portFieldText();
        setPortField(before.isEmpty() ? notice : before + QStringLiteral("；") + notice);
    }
    m_ui.tabs->setCurrentIndex(kInstructionsPage);
    disableDeviceButtons();
}

void MainWindow::onMainWindowDestroying()
{
    m_files->saveAtClose();
}

QString MainWindow::statusText() const
{
    return m_ui.statusPart->text();
}

void MainWindow::setStatusText(const QString &text)
{
    m_ui.statusPart->setText(text);
}

QString MainWindow::portFieldText() const
{
    return static_cast<StatusField *>(m_ui.portField)->fullText();
}

void MainWindow::setPortField(const QString &text)
{
    static_cast<StatusField *>(m_ui.portField)->setFullText(text);
}

void MainWindow::showClosed(const QString &reason)
{
    m_ui.start->setText(QStringLiteral("启动"));
    setStatusText(kClosedStatus);
    disableDeviceButtons();
    m_portStarted = false;
    setPortField(reason);
}

// Shown at once, an operation running or not: its failure box, which
// follows, must not stand beside a status line that still says open.
void MainWindow::onLineLost(const QString &device)
{
    showClosed(lineLostText(device));
}

QLineEdit *MainWindow::commandBox(const CommandSlot &slot) const
{
    return m_ui.commandBoxes[slot];
}

QByteArray MainWindow::commandText(const CommandSlot &slot) const
{
    return toGbk(commandBox(slot)->text());
}

void MainWindow::setCommandText(const CommandSlot &slot, const QByteArray &gbkText)
{
    // Text loaded from a file stays exactly as found (the write operation
    // then reports lower-case digits).
    commandBox(slot)->setText(fromGbk(gbkText));
}

// A value shown as it was loaded is saved as the bytes it was loaded
// with, whatever they hold; an edited one as its text in GBK.
Configuration MainWindow::configuration() const
{
    Configuration values;
    values.portNumber = m_loaded->bytesToSave(m_ui.portNumber);
    values.baudRate = m_loaded->bytesToSave(m_ui.baudRate);
    for (const CommandSlot &slot : SlotTable::all())
        values.commands[slot] = m_loaded->bytesToSave(commandBox(slot));
    return values;
}

void MainWindow::showConfiguration(const Configuration &values)
{
    m_loaded->show(m_ui.portNumber, values.portNumber);
    m_loaded->show(m_ui.baudRate, values.baudRate);
    for (const CommandSlot &slot : SlotTable::all())
        m_loaded->show(commandBox(slot), values.commands[slot]);
}

void MainWindow::disableDeviceButtons()
{
    for (QPushButton *button : m_ui.deviceButtons())
        button->setEnabled(false);
}

void MainWindow::enableDeviceButtons()
{
    for (QPushButton *button : m_ui.deviceButtons())
        button->setEnabled(true);
}

void MainWindow::startSerialLink()
{
    // A restart while an operation sends would cut its frames off.
    if (m_session->operationRunning())
        return;
    const std::string portText = toGbkString(m_ui.portNumber->text());
    const std::string rateText = toGbkString(m_ui.baudRate->text());
    const int portNumber = textToInt(portText);
    const int baudRate = textToInt(rateText);
    // A box without a number still starts as it reads (port 1, rate 0);
    // the field says what that did.
    const QString portNote = textNumber(portText) ? QString() : portNotANumberText() + QStringLiteral("：");
    const auto why = [&](const StartError &error) {
        if (error.kind == StartError::Kind::RateRefused && !textNumber(rateText))
            return rateNotANumberText();
        return portNote + startFailureText(error);
    };
    auto started = m_session->start(portNumber, baudRate);
    if (started) {
        const OpenLineSettings line = m_session->lineSettings();
        setStatusText(QStringLiteral("状态：串口号:%1,波特率:%2,数据位:%3,停止位:%4,奇偶效验:%5")
                          .arg(line.portNumber)
                          .arg(line.baudRate)
                          .arg(line.dataBits)
                          .arg(line.stopBits)
                          .arg(line.parityCheck ? QStringLiteral("真") : QStringLiteral("假")));
        enableDeviceButtons();
        m_ui.start->setText(QStringLiteral("关闭"));
        m_portStarted = true;
        setPortField(portNote + openedPortText(started.value()));
        return;
    }
    // A second try; when it succeeds the display is left as it was, and
    // only the field tells that the port is open.
    started = m_session->start(portNumber, baudRate);
    if (started)
        setPortField(portNote + openedPortText(started.value()));
    else
        showClosed(why(started.reason()));
}

void MainWindow::writeLearnedData()
{
    // The texts as they stand now are the ones checked and the ones sent,
    // whatever is typed while the write runs.
    WriteRequest request;
    for (const CommandSlot &slot : SlotTable::all())
        request.texts[slot] = commandText(slot).toStdString();
    request.bindingIndex = m_ui.binding->currentIndex();
    m_records->prepare(m_files->configPath());
    const OperationResult written = m_session->writeLearnedData(request);
    if (!written && written.reason().kind == OperationStop::Kind::Rejected && written.reason().rejection)
        showRejectedBox(*written.reason().rejection->slot);
}

// After the refusal's box, the box it names is where the user goes next:
// its page comes up and the cursor stands in it.
void MainWindow::showRejectedBox(const CommandSlot &slot)
{
    QLineEdit *box = commandBox(slot);
    if (m_closing || !box)
        return;
    for (int page = 0; page < m_ui.tabs->count(); ++page) {
        if (m_ui.tabs->page(page)->isAncestorOf(box))
            m_ui.tabs->setCurrentIndex(page);
    }
    box->setFocus(Qt::OtherFocusReason);
}

// The operations show their own messages; what they give back is for
// callers that have no boxes.
void MainWindow::eraseData()
{
    m_records->prepare(m_files->configPath());
    static_cast<void>(m_session->eraseData());
}

void MainWindow::setDataInterval()
{
    m_records->prepare(m_files->configPath());
    static_cast<void>(m_session->setDataInterval(m_ui.interval->currentText().toStdString()));
}

void MainWindow::setBaudRates()
{
    DevicePorts<int> indexes;
    for (const DevicePort port : kDevicePorts)
        indexes[port] = m_ui.portRates[port]->currentIndex();
    m_records->prepare(m_files->configPath());
    static_cast<void>(m_session->setBaudRates(indexes));
}

void MainWindow::clearFeedback()
{
    m_ui.feedback->clearText();
}

void MainWindow::applyAlwaysOnTop()
{
    const bool onTop = m_ui.alwaysOnTop->isChecked();
    // Changing the flag on the native window keeps its place and focus;
    // QWidget::setWindowFlags would recreate and re-show it.
    if (QWindow *window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

// Closing is never refused. An operation that is running stops at its next
// step (its click handler is still on the stack, inside a pause): the window
// and its controls stay alive until it has returned.
void MainWindow::closeEvent(QCloseEvent *event)
{
    m_closing = true;
    if (m_session->operationRunning())
        m_session->requestStop();
    event->accept();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    QTimer::singleShot(0, this, &MainWindow::fitOuterSize);
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (!m_outerSizeFitted)
        fitOuterSize();
}

// The client area the controls and the status bar need.
QSize MainWindow::layoutClientSize() const
{
    return { kClientWidth, kLayoutBottom + statusBar()->sizeHint().height() + 2 };
}

// Where the platform draws a frame, the outer size (frame and caption
// included) is the layout's 949 x 700 unless the frame would leave the
// client area too small: a tall title bar must not hide the status bar or
// the progress bar. The frame is only known once the window is shown.
void MainWindow::fitOuterSize()
{
    const QSize frame = frameGeometry().size() - geometry().size();
    if (m_outerSizeFitted || (frame.width() <= 0 && frame.height() <= 0))
        return;
    m_outerSizeFitted = true;
    const QSize client = clientSizeForFrame(frame, layoutClientSize());
    setFixedSize(client);
    if (const QScreen *screen = this->screen())
        move(centredPlace(client + frame, screen->availableGeometry()));
}

} // namespace velmora
