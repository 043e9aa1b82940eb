#include "protocol/controller_operations.h"

#include "model/command_text.h"
#include "model/gbk_text.h"
#include "model/slot_table.h"
#include "protocol/frames.h"

namespace velmora {

namespace {

constexpr std::array<int, 4> kRatePortIds { kSequencerPortId, kProjectorPortId, kPlayerPortId,
    kAmplifierPortId };

OperationMessage message(MessageRole role, const QString &text, const QString &caption = {})
{
    return { role, text, caption.isEmpty() ? informationCaption() : caption };
}

std::string_view view(const std::string &text)
{
    return { text.data(), text.size() };
}

} // namespace

QString informationCaption()
{
    return QStringLiteral("信息：");
}

QString failureText()
{
    return QStringLiteral("数据未能送达控制器，操作没有完成。\r\n请检查串口连接后重试。");
}

QString firstRejection(const SlotTexts &texts)
{
    for (std::size_t i = 0; i < SlotTable::numbered().size(); ++i) {
        const auto verdict = checkCommandText(stripSpaces(texts[i]));
        if (verdict == CommandTextVerdict::Legal)
            continue;
        const QString reason = verdict == CommandTextVerdict::TooLong
            ? QStringLiteral("请检查数据长度，不要超过20个字节\r\n")
            : QStringLiteral("请检查输入的数据是否为十六进制\r\n");
        return reason + fromGbk(texts[i]);
    }
    return {};
}

// Marks an operation as running for its whole length, so that a click
// handled inside one of its pauses cannot start another.
class ControllerOperations::Run {
public:
    explicit Run(ControllerOperations &owner)
        : m_owner(owner)
    {
        m_owner.m_running = true;
        m_owner.m_stopRequested = false;
    }
    ~Run()
    {
        if (m_busy)
            m_owner.m_frontEnd.setBusy(false);
        m_owner.m_running = false;
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    // From the confirmation on, until the operation has ended.
    void confirmed()
    {
        m_busy = true;
        m_owner.m_frontEnd.setBusy(true);
    }

private:
    ControllerOperations &m_owner;
    bool m_busy = false;
};

ControllerOperations::ControllerOperations(Transmission transmission, OperationFrontEnd &frontEnd)
    : m_transmission(std::move(transmission))
    , m_frontEnd(frontEnd)
{
}

void ControllerOperations::setLineAcceptsBytes(std::function<bool()> acceptsBytes)
{
    m_lineAcceptsBytes = std::move(acceptsBytes);
}

bool ControllerOperations::send(std::string_view frame)
{
    return sendHexFrame(m_transmission, frame).sent;
}

void ControllerOperations::pause(int ms)
{
    m_transmission.pause(ms);
}

// Nothing after a failed frame could reach the controller in order, so the
// operation ends here; END_FRAME still tries to take the controller out of
// its configuration state where the line takes bytes at all.
OperationOutcome ControllerOperations::fail(bool usesProgress, bool endFailed)
{
    if (!endFailed && (!m_lineAcceptsBytes || m_lineAcceptsBytes()))
        send(END_FRAME);
    if (usesProgress)
        m_frontEnd.setProgress(0);
    if (!m_stopRequested)
        m_frontEnd.tell(message(MessageRole::Failure, failureText()));
    return OperationOutcome::Failed;
}

OperationOutcome ControllerOperations::writeLearnedData(const WriteRequest &request)
{
    if (m_running)
        return OperationOutcome::Busy;
    Run run(*this);
    if (const QString rejection = firstRejection(request.texts); !rejection.isEmpty()) {
        m_frontEnd.ask(message(MessageRole::Rejection, rejection));
        return OperationOutcome::Rejected;
    }
    pause(50);
    if (!m_frontEnd.ask(message(MessageRole::Confirmation, QStringLiteral("确认写入"))))
        return OperationOutcome::Declined;
    if (m_stopRequested)
        return OperationOutcome::Stopped;

    run.confirmed();
    if (!send(BEGIN_FRAME))
        return fail(true);
    pause(200);
    const auto numbered = SlotTable::numbered();
    for (std::size_t i = 0; i < numbered.size() && !m_stopRequested; ++i) {
        const std::string &text = request.texts[i];
        if (!text.empty()) {
            if (!send(makeSlotFrame(numbered[i].number, view(text))))
                return fail(true);
            pause(200);
        }
        m_frontEnd.setProgress(int(numbered[i].number * 1.282));
    }
    // Without a commit a stopped write leaves the controller's table as it was.
    if (!m_stopRequested) {
        pause(50);
        const std::string &handshake = request.texts[kSlotCount - 1];
        if (!handshake.empty()) {
            if (!send(makeSlotFrame(kHandshakeSlotNumber, view(handshake))))
                return fail(true);
            pause(200);
        }
    }
    if (!m_stopRequested) {
        if (!send(makeBindingFrame(request.bindingIndex)))
            return fail(true);
        pause(200);
        if (!send(COMMIT_FRAME))
            return fail(true);
        pause(200);
        m_frontEnd.setProgress(100);
        pause(100);
    }
    if (!send(END_FRAME))
        return fail(true, true);
    const bool stopped = m_stopRequested;
    if (!stopped)
        m_frontEnd.ask(message(MessageRole::Completion, QStringLiteral("写入完成")));
    m_frontEnd.setProgress(0);
    return stopped ? OperationOutcome::Stopped : OperationOutcome::Completed;
}

OperationOutcome ControllerOperations::eraseData()
{
    if (m_running)
        return OperationOutcome::Busy;
    Run run(*this);
    if (!m_frontEnd.ask(
            message(MessageRole::Confirmation, QStringLiteral("确认擦除"), QStringLiteral("确认擦除"))))
        return OperationOutcome::Declined;
    if (m_stopRequested)
        return OperationOutcome::Stopped;

    run.confirmed();
    if (!send(BEGIN_FRAME))
        return fail(true);
    pause(20);
    m_frontEnd.setProgress(50);
    if (!m_stopRequested && !send(ERASE_FRAME))
        return fail(true);
    m_frontEnd.setProgress(100);
    pause(100);
    if (!send(END_FRAME))
        return fail(true, true);
    const bool stopped = m_stopRequested;
    if (!stopped) {
        m_frontEnd.tell(
            message(MessageRole::Completion, QStringLiteral("完成设置"), QStringLiteral("完成设置")));
        m_frontEnd.tell(
            message(MessageRole::Completion, QStringLiteral("完成擦除"), QStringLiteral("完成擦除")));
    }
    m_frontEnd.setProgress(0);
    return stopped ? OperationOutcome::Stopped : OperationOutcome::Completed;
}

OperationOutcome ControllerOperations::setDataInterval(std::string_view intervalText)
{
    if (m_running)
        return OperationOutcome::Busy;
    Run run(*this);
    if (!m_frontEnd.ask(message(MessageRole::Confirmation, QStringLiteral("端口每条数据之间间隔时长修改；"))))
        return OperationOutcome::Declined;
    if (m_stopRequested)
        return OperationOutcome::Stopped;

    run.confirmed();
    if (!send(BEGIN_FRAME))
        return fail(false);
    pause(50);
    if (!m_stopRequested) {
        if (!send(makeIntervalFrame(intervalText)))
            return fail(false);
        pause(100);
    }
    return commitSetting();
}

OperationOutcome ControllerOperations::setBaudRates(const std::array<int, 4> &rateIndexes)
{
    if (m_running)
        return OperationOutcome::Busy;
    Run run(*this);
    if (!m_frontEnd.ask(message(MessageRole::Confirmation,
            QStringLiteral("即将对总线上_所有_进入配置状态的面板进行波特率设置；"))))
        return OperationOutcome::Declined;
    if (m_stopRequested)
        return OperationOutcome::Stopped;

    run.confirmed();
    pause(50);
    if (!send(BEGIN_FRAME))
        return fail(false);
    pause(50);
    for (std::size_t port = 0; port < kRatePortIds.size() && !m_stopRequested; ++port) {
        const std::string frame = makeBaudFrame(rateIndexes[port], kRatePortIds[port]);
        if (!frame.empty() && !send(frame))
            return fail(false);
        pause(100);
    }
    return commitSetting();
}

// The end of the data interval and the baud rates: the controller applies
// what it got at COMMIT_FRAME (not sent when stopped), and END_FRAME takes
// it out of its configuration state.
OperationOutcome ControllerOperations::commitSetting()
{
    if (!m_stopRequested) {
        if (!send(COMMIT_FRAME))
            return fail(false);
        pause(100);
    }
    if (!send(END_FRAME))
        return fail(false, true);
    if (m_stopRequested)
        return OperationOutcome::Stopped;
    m_frontEnd.tell(message(MessageRole::Completion, QStringLiteral("完成设置"), QStringLiteral("完成设置")));
    return OperationOutcome::Completed;
}

} // namespace velmora
