#include "app/command_helper_dialog.h"

#include "app/elided_label.h"

#include "model/command_notation_text.h"
#include "model/gbk_text.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <vector>

namespace velmora {

namespace {

constexpr int kMixedMode = 0;
constexpr int kHexMode = 1;
constexpr int kShownProblems = 5;
// The lines the faults always have room for; more scroll.
constexpr int kProblemLines = 4;

const QString kNothing = QStringLiteral("—");
// After the bytes shown of a text longer than a command can be.
const QString kCut = QStringLiteral(" …");

QFont fixedFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

template <typename Label = QLabel, typename... Args> Label *resultLabel(const QString &name, Args... args)
{
    auto *label = new Label(args...);
    label->setObjectName(name);
    label->setFont(fixedFont());
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString notationHelp(int mode)
{
    if (mode == kHexMode)
        return QStringLiteral("两位十六进制数字为一个字节，可用空格分隔\n与命令框的写法相同，小写字母也可以");
    return QStringLiteral("可见的 ASCII 字符即其本身；转义 \\r \\n \\t \\\\ \\xHH\n"
                          "控制字符也可写名称 <CR> <LF> <STX> <ETX> <ESC> <NUL> 等，不分大小写");
}

// A line that changes is as tall as the tallest of what it shows: Chinese,
// the dash and ASCII may come from fonts of different heights (so on
// Windows), and the dialog must not change height as they come and go.
void keepHeight(QLabel *label, std::initializer_list<QString> texts)
{
    QLabel probe;
    probe.setFont(label->font());
    int height = 0;
    for (const QString &text : texts) {
        probe.setText(text);
        height = std::max(height, probe.sizeHint().height());
    }
    label->setFixedHeight(height);
}

// Only faults that leave every byte read can still show the bytes.
bool bytesAreRead(const CommandBuild &build)
{
    for (const NotationError &error : build.errors) {
        if (error.problem != NotationProblem::TooLong)
            return false;
    }
    return true;
}

} // namespace

CommandHelperDialog::CommandHelperDialog(
    const QString &boxText, const QString &caption, TestSendPorts ports, QWidget *parent)
    : QDialog(parent)
    , m_mode(new QButtonGroup(this))
    , m_notationHelp(new QLabel)
    , m_input(new QLineEdit)
    , m_problems(new QLabel)
    , m_rangeNote(new QLabel)
    , m_hex(resultLabel(QStringLiteral("十六进制结果")))
    , m_checksumHex(resultLabel(QStringLiteral("校验结果")))
    , m_count(resultLabel(QStringLiteral("字节数")))
    , m_ascii(resultLabel<ElidedLabel>(QStringLiteral("ASCII结果"), Qt::ElideRight))
    , m_checksum(new QComboBox)
    , m_from(new QSpinBox)
    , m_to(new QSpinBox)
    , m_testSend(new TestSendPanel(std::move(ports)))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel))
{
    setObjectName(QStringLiteral("命令助手"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("命令助手") : QStringLiteral("命令助手 - ") + caption);

    auto *mixed = new QRadioButton(QStringLiteral("混合（ASCII 与转义）"));
    mixed->setObjectName(QStringLiteral("混合输入"));
    auto *hex = new QRadioButton(QStringLiteral("十六进制"));
    hex->setObjectName(QStringLiteral("十六进制输入"));
    m_mode->addButton(mixed, kMixedMode);
    m_mode->addButton(hex, kHexMode);
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("输入方式：")));
    modeRow->addWidget(mixed);
    modeRow->addWidget(hex);
    modeRow->addStretch();

    m_input->setObjectName(QStringLiteral("输入"));
    m_input->setFont(fixedFont());
    m_input->setMinimumWidth(QFontMetrics(fixedFont()).horizontalAdvance(QString(64, QLatin1Char('0'))));

    m_notationHelp->setTextFormat(Qt::PlainText);
    m_notationHelp->setEnabled(false); // greyed: a hint, not a result

    m_problems->setObjectName(QStringLiteral("错误"));
    m_problems->setTextFormat(Qt::RichText);
    m_problems->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problems->setWordWrap(true);
    m_rangeNote->setObjectName(QStringLiteral("校验范围提示"));
    m_rangeNote->setTextFormat(Qt::PlainText);
    m_rangeNote->setWordWrap(true);
    QPalette noteColour = m_rangeNote->palette();
    noteColour.setColor(QPalette::WindowText, QColor(170, 85, 0));
    m_rangeNote->setPalette(noteColour);
    // The faults and the note have a place of their own that neither grows
    // nor widens the dialog as they come and go (in hex mode a fault comes
    // and goes with every digit typed): the lines wrap within the dialog's
    // width, and what does not fit scrolls.
    auto *notes = new QWidget;
    auto *notesLayout = new QVBoxLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->addWidget(m_problems);
    notesLayout->addWidget(m_rangeNote);
    notesLayout->addStretch();
    auto *notesArea = new QScrollArea;
    notesArea->setObjectName(QStringLiteral("提示区"));
    notesArea->setWidget(notes);
    notesArea->setWidgetResizable(true);
    notesArea->setFrameShape(QFrame::NoFrame);
    notesArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notesArea->viewport()->setAutoFillBackground(false);
    notes->setAutoFillBackground(false);
    notesArea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // As tall as that many lines are laid out, the marked input's included.
    QLabel probe;
    probe.setFont(font());
    probe.setTextFormat(Qt::RichText);
    probe.setText(
        QStringList(kProblemLines, QStringLiteral("<span style=\"font-family:monospace\">0</span>中"))
            .join(QStringLiteral("<br>")));
    notesArea->setFixedHeight(probe.sizeHint().height() + 2);

    // The appended bytes stand apart from the typed ones until accepted.
    QPalette apart = m_checksumHex->palette();
    apart.setColor(QPalette::WindowText, QColor(0, 80, 200));
    m_checksumHex->setPalette(apart);
    // Room for the widest hex a command can have: the dialog does not
    // widen as bytes are typed. A text beyond the limit shows its first
    // bytes (see refresh).
    auto *hexRowBox = new QWidget;
    auto *hexRow = new QHBoxLayout(hexRowBox);
    hexRow->setContentsMargins(0, 0, 0, 0);
    hexRow->addWidget(m_hex);
    hexRow->addWidget(m_checksumHex);
    hexRow->addStretch();
    const QFontMetrics fixed(fixedFont());
    hexRowBox->setMinimumWidth(
        fixed.horizontalAdvance(
            fromAscii(formatHexText(std::vector<std::uint8_t>(kMaxCommandBytes - 2))) + kCut)
        + hexRow->spacing() + fixed.horizontalAdvance(QStringLiteral("＋ 00 00")));

    m_checksum->setObjectName(QStringLiteral("校验算法"));
    m_checksum->addItem(QStringLiteral("不追加"));
    for (ChecksumKind kind : kChecksumKinds)
        m_checksum->addItem(checksumTitle(kind), int(kind));
    m_from->setObjectName(QStringLiteral("校验起始"));
    m_from->setRange(1, int(kMaxCommandBytes));
    m_to->setObjectName(QStringLiteral("校验结束"));
    m_to->setRange(0, int(kMaxCommandBytes));
    m_to->setSpecialValueText(QStringLiteral("最后"));
    auto *checksumRow = new QHBoxLayout;
    checksumRow->addWidget(m_checksum);
    checksumRow->addSpacing(12);
    checksumRow->addWidget(new QLabel(QStringLiteral("范围：第")));
    checksumRow->addWidget(m_from);
    checksumRow->addWidget(new QLabel(QStringLiteral("到第")));
    checksumRow->addWidget(m_to);
    checksumRow->addWidget(new QLabel(QStringLiteral("字节")));
    checksumRow->addStretch();

    for (QLabel *result : std::initializer_list<QLabel *> { m_hex, m_checksumHex, m_count, m_ascii })
        keepHeight(result,
            { kNothing, QStringLiteral("0A <CR> \\xAB") + kCut, byteCountText(kMaxCommandBytes),
                QStringLiteral("＋ 00") });
    keepHeight(m_notationHelp, { notationHelp(kMixedMode), notationHelp(kHexMode) });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("十六进制："), hexRowBox);
    form->addRow(QStringLiteral("字节数："), m_count);
    form->addRow(QStringLiteral("ASCII："), m_ascii);
    form->addRow(QStringLiteral("追加校验："), checksumRow);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(modeRow);
    layout->addWidget(m_input);
    layout->addWidget(m_notationHelp);
    layout->addWidget(notesArea);
    layout->addLayout(form);
    layout->addWidget(m_testSend);
    layout->addWidget(m_buttons);
    // The dialog is as large as its parts ask; none of them changes what it
    // asks as the input changes.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Bytes that read back whole open in mixed notation, written as the
    // ASCII reading below writes them (<CR>, not \x0D); a text that does
    // not (a fault, a lone last digit) opens as it stands, with its faults
    // marked, so that nothing is silently made of it.
    const CommandTextInspection box = inspectCommandText(toGbkString(boxText));
    if (box.verdict == CommandTextVerdict::Legal && !box.oddDigits()) {
        mixed->setChecked(true);
        m_input->setText(fromAscii(formatNotation(box.bytes, ControlStyle::Named)));
    } else {
        hex->setChecked(true);
        m_input->setText(boxText);
    }
    m_input->selectAll();
    m_input->setFocus();

    // Switching the mode reads the same text the other way.
    connect(m_mode, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            refresh();
    });
    connect(m_input, &QLineEdit::textChanged, this, &CommandHelperDialog::refresh);
    connect(m_checksum, &QComboBox::currentIndexChanged, this, &CommandHelperDialog::rangeChosen);
    connect(m_from, &QSpinBox::valueChanged, this, &CommandHelperDialog::rangeChosen);
    connect(m_to, &QSpinBox::valueChanged, this, &CommandHelperDialog::rangeChosen);
    refresh();
}

std::optional<TestSendOutcome> CommandHelperDialog::lastTestSend() const
{
    return m_testSend->lastSend();
}

QString CommandHelperDialog::hexText() const
{
    return fromAscii(formatHexText(m_build.bytes));
}

InputNotation CommandHelperDialog::notation() const
{
    return m_mode->checkedId() == kHexMode ? InputNotation::Hex : InputNotation::Mixed;
}

std::optional<ChecksumRequest> CommandHelperDialog::checksumRequest() const
{
    if (m_checksum->currentIndex() <= 0)
        return std::nullopt;
    return ChecksumRequest { ChecksumKind(m_checksum->currentData().toInt()), std::size_t(m_from->value()),
        std::size_t(m_to->value()) };
}

void CommandHelperDialog::rangeChosen()
{
    const std::size_t count = buildCommand(utf16View(m_input->text()), notation()).bytes.size();
    m_rangeChosenFor = count > 0 ? std::optional(count) : std::nullopt;
    refresh();
}

void CommandHelperDialog::refresh()
{
    const QString input = m_input->text();
    m_build = buildCommand(utf16View(input), notation(), checksumRequest());
    m_notationHelp->setText(notationHelp(m_mode->checkedId()));
    const bool checksum = m_checksum->currentIndex() > 0;
    m_from->setEnabled(checksum);
    m_to->setEnabled(checksum);

    const bool shown = bytesAreRead(m_build);
    // Of a text too long for a box, as many bytes as a command can hold
    // beside its checksum; the count below says how many there are.
    const std::span<const std::uint8_t> typed = m_build.inputBytes();
    const std::size_t room = kMaxCommandBytes - std::min(m_build.checksumBytes().size(), kMaxCommandBytes);
    m_hex->setText(!shown         ? kNothing
            : typed.size() > room ? fromAscii(formatHexText(typed.first(room))) + kCut
                                  : fromAscii(formatHexText(typed)));
    const bool appended = shown && !m_build.checksumBytes().empty();
    m_checksumHex->setText(
        appended ? QStringLiteral("＋ ") + fromAscii(formatHexText(m_build.checksumBytes())) : QString());
    m_checksumHex->setVisible(appended);
    m_ascii->setFullText(shown ? fromAscii(formatNotation(m_build.bytes, ControlStyle::Named)) : kNothing);
    m_count->setText(shown ? byteCountText(m_build.bytes.size()) : kNothing);
    QPalette countPalette = m_count->palette();
    countPalette.setColor(QPalette::WindowText,
        m_build.bytes.size() > kMaxCommandBytes ? QColor(200, 0, 0) : palette().color(QPalette::WindowText));
    m_count->setPalette(countPalette);

    if (m_build.ok()) {
        m_problems->clear();
        m_problems->hide();
    } else {
        QStringList lines { markedInput(m_build) };
        const auto count = qsizetype(m_build.errors.size());
        for (qsizetype i = 0; i < std::min<qsizetype>(count, kShownProblems); ++i)
            lines << QStringLiteral("• ")
                    + describeNotationError(m_build.errors[std::size_t(i)], input, m_build).toHtmlEscaped();
        if (count > kShownProblems)
            lines << QStringLiteral("……另有 %1 处").arg(count - kShownProblems);
        m_problems->setText(QStringLiteral("<span style=\"color:#c00000\">%1</span>")
                                .arg(lines.join(QStringLiteral("<br>"))));
        m_problems->show();
    }
    // A range chosen for an input of another length is kept, as chosen, but
    // not silently: which bytes it covers may no longer be the ones meant.
    // The whole-input range (first to 最后) follows any input.
    const std::size_t inputCount = m_build.checksumAt;
    const bool ownRange = m_from->value() != 1 || m_to->value() != 0;
    if (checksum && ownRange && m_rangeChosenFor && shown && *m_rangeChosenFor != inputCount) {
        m_rangeNote->setText(
            QStringLiteral("校验范围沿用先前的设定（设定时输入为 %1 字节，现在为 %2 字节），请核对")
                .arg(*m_rangeChosenFor)
                .arg(inputCount));
        m_rangeNote->show();
    } else {
        m_rangeNote->clear();
        m_rangeNote->hide();
    }
    // The result is offered, and sent on trial, only when every byte is
    // sound: exactly the bytes shown.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(m_build.ok());
    m_testSend->setBytes(m_build.ok() ? std::optional(m_build.bytes) : std::nullopt);
}

// The input with every fault marked where it stands; a fault past the
// input's end (a range or a length the checksum makes) gets a mark there.
QString CommandHelperDialog::markedInput(const CommandBuild &build) const
{
    // Spaces keep their width and control characters show by name.
    const auto visible = [](QStringView text) {
        QString out;
        for (QChar c : text) {
            const std::string_view name = c.unicode() < 0x80 ? controlName(std::uint8_t(c.unicode())) : "";
            out += name.empty() ? QString(c) : QLatin1Char('<') + fromAscii(name) + QLatin1Char('>');
        }
        return out.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    };
    const QString input = m_input->text();
    QString html = QStringLiteral("<span style=\"font-family:monospace;color:#000000\">");
    qsizetype at = 0;
    for (const NotationError &error : build.errors) {
        const auto start = qsizetype(error.position);
        if (start < at)
            continue;
        html += visible(QStringView(input).mid(at, start - at));
        const QStringView fault = QStringView(input).mid(start, qsizetype(error.length));
        html += QStringLiteral(
            "<span style=\"background-color:#ffd0d0;color:#c00000;text-decoration:underline\">"
            "%1</span>")
                    .arg(fault.isEmpty() ? QStringLiteral("▲") : visible(fault));
        at = start + fault.size();
    }
    return html + visible(QStringView(input).mid(at)) + QStringLiteral("</span>");
}

} // namespace velmora
