/*
 * Shows one display's colour temperature, content offset and clock, and sends each change to the
 * display's queue as it is made. On opening, a single read asks for all of them. A value the
 * display left unanswered keeps its control empty or disabled, and each answered clock poll
 * afterwards asks again for what is still missing. Offset changes come from typed numbers (after a
 * settle timer), from the arrows, or from dragging the miniature, and all of them end in
 * changeOffset. Reads are posted with m_reads as owner and settings with the dialog as owner, so
 * reject can drop the reads by resetting m_reads while still sending the last settings.
 */
#include "CAdvancedSettings.h"

#include "CDateTimeDlg.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "config/DisplayClock.h"
#include "devices/DeviceItem.h"
#include "schedules/AutomationDate.h"
#include "shell/DisplayStatus.h"
#include "shell/Log.h"
#include "shell/SliderSettle.h"

#include "ui_CAdvancedSettings.h"

#include <QMouseEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <optional>
#include <tuple>
#include <utility>

namespace {

// Period of the clock poll: each tick posts one readClock request.
constexpr int kClockIntervalMs = 1000;
// Long enough to type a number: the display gets the number, not each of its first digits.
constexpr int kOffsetSettleMs = 600;

// Each kind of request carries its own key, passed to DeviceQueue::Setting or DeviceQueue::Read;
// the two reads posted over and over (clock and unread) are keyed with Same::Skip.
constexpr char kClockKey[] = "clock";
constexpr char kOffsetKey[] = "offset";
constexpr char kColorTemperatureKey[] = "colortemp";
constexpr char kUnreadKey[] = "unread";

// A read's value, or none when the display did not answer it.
std::optional<std::pair<int, int>> ReadOffset(CTerminalInterfaceEx& device)
{
    // A change in the unanswered count across GetOffset is how an unanswered read shows. For
    // example, a count of 3 before and 4 after gives none, and the zeros in x and y are never
    // used.
    const int unanswered = device.unansweredExchanges();
    int x = 0;
    int y = 0;
    device.GetOffset(x, y);
    if (device.unansweredExchanges() != unanswered)
        return std::nullopt;
    return std::pair(x, y);
}

std::optional<int> ReadColorTemperature(CTerminalInterfaceEx& device)
{
    const int unanswered = device.unansweredExchanges();
    int kelvin = 0;
    // Here the call's own result counts as well: a false return, or a change in the unanswered
    // count, gives none.
    if (!device.GetColorTemperature(kelvin) || device.unansweredExchanges() != unanswered)
        return std::nullopt;
    return kelvin;
}

} // namespace

// What the display tells as the dialog opens, read in the order the dialog has always read it, or later
// what it did not tell then. Each value is there only when the display answered its read.
struct CAdvancedSettings::Reading {
    // recordKelvin is only written into the record and kelvin only drives the slider; the opening
    // read fills them from two separate reads, readUnread from one.
    std::optional<int> recordKelvin;
    std::optional<std::pair<int, int>> offset;
    std::optional<int> kelvin;
    // The raw GetRtc reply, parsed later by ReadDisplayClock; readUnread leaves it empty, and
    // showReading never looks at it.
    std::string clockReply;
};

// Nothing here asks the user anything; the prompts are taken like every device dialog's.
CAdvancedSettings::CAdvancedSettings(
    QWidget* parent, UserPrompts&, const Clock& clock, DeviceQueue& queue, const QString& programText)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CAdvancedSettings>()),
      m_clock(clock),
      m_queue(queue),
      m_record(queue.record()),
      m_programText(programText),
      m_reads(std::make_unique<QObject>())
{
    m_ui->setupUi(this);
    // The ids are the TestPattern values, so the int from idClicked and checkedId converts
    // straight back to a TestPattern.
    m_ui->patternGroup->setId(m_ui->whiteRadio, int(TestPattern::White));
    m_ui->patternGroup->setId(m_ui->redRadio, int(TestPattern::Red));
    m_ui->patternGroup->setId(m_ui->greenRadio, int(TestPattern::Green));
    m_ui->patternGroup->setId(m_ui->blueRadio, int(TestPattern::Blue));
    m_ui->patternGroup->setId(m_ui->rotatingRadio, int(TestPattern::Rotating));
    // Digits only, as the offsets are never negative.
    static const QRegularExpression digits(QStringLiteral("[0-9]{0,9}"));
    // Up to nine digits, which always fits in an int (at most 999999999); an empty text also
    // passes. The range against the area is judged later by ReadTypedOffset.
    for (QLineEdit* edit : {m_ui->offsetXEdit, m_ui->offsetYEdit})
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
    // The cursor is ours while the dialog opens: the clock's reads every second would make it flicker.
    (new DisplayStatus(m_ui->statusLabel, {}, this))->bind(&m_queue);

    // The area comes from the record, and it gives both the range labels and the miniature's
    // bounds.
    m_area = OffsetAreaOf(m_record);
    m_ui->offsetXRangeLabel->setText(OffsetRangeText(m_area.maxX()));
    m_ui->offsetYRangeLabel->setText(OffsetRangeText(m_area.maxY()));
    m_ui->offsetMiniature->setArea(m_area);
    // The miniature is placed at the record's offset, while the edits stay empty because
    // m_offsetTold is still false.
    m_x = m_record.offsetX;
    m_y = m_record.offsetY;
    showOffset(); // none until the display tells it
    // Test mode starts off, so the pattern radios stay disabled until it is ticked; White is
    // checked as the pattern shown first.
    m_ui->whiteRadio->setChecked(true);
    m_ui->testModeCheck->setChecked(false);
    for (QAbstractButton* radio : m_ui->patternGroup->buttons())
        radio->setEnabled(false);
    readOpening();

    // Single-shot: offsetTyped restarts it on every keystroke, so only 600 ms without typing
    // settles the number.
    m_offsetSettle.setSingleShot(true);
    m_offsetSettle.setInterval(kOffsetSettleMs);
    connect(&m_offsetSettle, &QTimer::timeout, this, &CAdvancedSettings::settleTypedOffset);
    connect(m_ui->offsetXEdit, &QLineEdit::textChanged, this, [this] { offsetTyped(m_ui->offsetXEdit); });
    connect(m_ui->offsetYEdit, &QLineEdit::textChanged, this, [this] { offsetTyped(m_ui->offsetYEdit); });
    connect(m_ui->offsetXEdit, &QLineEdit::editingFinished, this, [this] { offsetEditFinished(m_ui->offsetXEdit); });
    connect(m_ui->offsetYEdit, &QLineEdit::editingFinished, this, [this] { offsetEditFinished(m_ui->offsetYEdit); });
    connect(m_ui->offsetXSpin, &CSpinArrows::steppedUp, this, [this] { stepOffset(true, OffsetStep::Up); });
    connect(m_ui->offsetXSpin, &CSpinArrows::steppedDown, this, [this] { stepOffset(true, OffsetStep::Down); });
    connect(m_ui->offsetYSpin, &CSpinArrows::steppedUp, this, [this] { stepOffset(false, OffsetStep::Up); });
    connect(m_ui->offsetYSpin, &CSpinArrows::steppedDown, this, [this] { stepOffset(false, OffsetStep::Down); });
    // Dragging only moves the shown offset; the one SetOffset for the whole drag is sent from
    // dragFinished.
    connect(m_ui->offsetMiniature, &COffsetMiniature::offsetDragged, this, [this](int x, int y) {
        m_x = x;
        m_y = y;
        showOffset();
    });
    connect(m_ui->offsetMiniature, &COffsetMiniature::dragFinished, this, [this] { changeOffset(m_x, m_y); });

    connect(m_ui->testModeCheck, &QCheckBox::clicked, this, &CAdvancedSettings::testModeClicked);
    connect(m_ui->patternGroup, &QButtonGroup::idClicked, this, [this](int id) { showTestPattern(TestPattern(id)); });
    // Posted with the dialog as owner, like the other settings, so closing the dialog does not
    // drop it.
    connect(m_ui->agingButton, &QPushButton::clicked, this,
        [this] { m_queue.post(this, [](CTerminalInterfaceEx& device) { SendAgingProgram(device); }); });

    // Moving the slider only retitles the group; SliderSettle decides when sendColorTemperature
    // gets a position.
    connect(m_ui->colorTemperatureSlider, &QSlider::valueChanged, this, &CAdvancedSettings::colorTemperatureMoved);
    m_colorTemperatureSettle
        = new SliderSettle(m_ui->colorTemperatureSlider, [this](int position) { sendColorTemperature(position); });

    connect(m_ui->syncClockCheck, &QCheckBox::clicked, this, &CAdvancedSettings::syncClockClicked);
    connect(m_ui->modifyButton, &QPushButton::clicked, this, &CAdvancedSettings::modifyClock);
    // Not started here: showOpening starts it, so polling begins only after the opening read has
    // come back.
    m_clockTimer.setInterval(kClockIntervalMs);
    connect(&m_clockTimer, &QTimer::timeout, this, &CAdvancedSettings::readClock);
}

CAdvancedSettings::~CAdvancedSettings()
{
    // Hiding a dialog still shown takes the focus from its edits, whose handlers need members gone by then.
    for (QLineEdit* edit : {m_ui->offsetXEdit, m_ui->offsetYEdit})
        disconnect(edit, nullptr, this, nullptr);
}

void CAdvancedSettings::accept()
{
    // Enter leaves the dialog open; it is closed only the way "Close" closes it.
}

// First no new clock reads, then none of the queued reads' callbacks; then a number still being
// typed and a slider value still held are sent before the dialog goes. The record takes m_x and
// m_y only when the display told its offset; otherwise it keeps its own.
void CAdvancedSettings::reject()
{
    m_clockTimer.stop();
    m_reads.reset();
    settleTypedOffset();
    m_colorTemperatureSettle->flush();
    if (m_offsetTold) {
        m_record.offsetX = m_x;
        m_record.offsetY = m_y;
    }
    QDialog::reject();
}

void CAdvancedSettings::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only a right double-click shows the button; any other double-click goes to QDialog as usual.
    if (event->button() == Qt::RightButton)
        m_ui->agingButton->show();
    else
        QDialog::mouseDoubleClickEvent(event);
}

void CAdvancedSettings::readOpening()
{
    // What shows the display's values waits for them; the offset would be overwritten by the display's.
    m_ui->offsetGroup->setEnabled(false);
    m_ui->colorTemperatureSlider->setEnabled(false);
    m_ui->syncClockCheck->setEnabled(false);
    m_ui->modifyButton->setEnabled(false);
    // Both the busy cursor and the disabled controls stay until showOpening runs with the reply.
    setCursor(Qt::BusyCursor);
    // All four reads go in one request, in the order written, and the reply comes back as a single
    // Reading.
    m_queue.post(
        m_reads.get(),
        [](CTerminalInterfaceEx& device) {
            Reading opening;
            opening.recordKelvin = ReadColorTemperature(device);
            opening.offset = ReadOffset(device);
            // Read again for the slider, which shows nothing the display did not say.
            opening.kelvin = ReadColorTemperature(device);
            opening.clockReply = device.GetRtc();
            return opening;
        },
        [this](const Reading& opening, bool) { showOpening(opening); }, DeviceQueue::Read());
}

void CAdvancedSettings::showOpening(const Reading& opening)
{
    unsetCursor();
    // The record takes the first kelvin read even when it is 0 or below, which the slider does not
    // show.
    if (opening.recordKelvin)
        m_record.colorTemp = *opening.recordKelvin;
    showReading(opening);
    showDisplayClock(opening.clockReply);
    // A second after the display first told its time, as before.
    m_clockTimer.start();
}

void CAdvancedSettings::showReading(const Reading& reading)
{
    if (reading.offset) {
        // m_offsetTold is set before showOffset so the edits show numbers rather than staying
        // empty; the record is kept in step with the display.
        m_offsetTold = true;
        std::tie(m_x, m_y) = *reading.offset;
        m_record.offsetX = m_x;
        m_record.offsetY = m_y;
        showOffset();
        m_ui->offsetGroup->setEnabled(true);
    }
    if (reading.kelvin) {
        // A reply of 0 or below still counts as answered, so readUnread never asks for it again,
        // yet the slider stays disabled.
        m_colorTemperatureAnswered = true;
        if (*reading.kelvin > 0) {
            // Blocked so the reply does not reach valueChanged receivers; the title is made from
            // the exact kelvin, not from the slider position, which may be rounded.
            const QSignalBlocker quiet(m_ui->colorTemperatureSlider);
            m_ui->colorTemperatureSlider->setValue(ColorTemperaturePosition(*reading.kelvin));
            m_ui->colorTemperatureGroup->setTitle(ColorTemperatureTitle(*reading.kelvin));
            m_ui->colorTemperatureSlider->setEnabled(true);
        }
    }
}

void CAdvancedSettings::readUnread()
{
    // Only the parts still unknown are asked for; once both are known nothing is posted.
    const bool offset = !m_offsetTold;
    const bool kelvin = !m_colorTemperatureAnswered;
    if (!offset && !kelvin)
        return;
    m_queue.post(
        m_reads.get(),
        [offset, kelvin](CTerminalInterfaceEx& device) {
            Reading reading;
            if (offset)
                reading.offset = ReadOffset(device);
            if (kelvin) {
                reading.kelvin = ReadColorTemperature(device);
                // One read serves both the record and the slider.
                reading.recordKelvin = reading.kelvin;
            }
            return reading;
        },
        [this](const Reading& reading, bool) {
            if (reading.recordKelvin)
                m_record.colorTemp = *reading.recordKelvin;
            showReading(reading);
        },
        DeviceQueue::Read(kUnreadKey, DeviceQueue::Same::Skip));
}

void CAdvancedSettings::readClock()
{
    // Posted on every timer tick with m_reads as owner, keyed as a clock read with Same::Skip.
    m_queue.post(
        m_reads.get(), [](CTerminalInterfaceEx& device) { return device.GetRtc(); },
        [this](const std::string& reply, bool answered) {
            showDisplayClock(reply);
            // The display answers again: what it did not tell before is asked now.
            if (answered)
                readUnread();
        },
        DeviceQueue::Read(kClockKey, DeviceQueue::Same::Skip));
}

void CAdvancedSettings::showDisplayClock(const std::string& reply)
{
    const DisplayClock clock = ReadDisplayClock(reply);
    const QDateTime time = DisplayClockTime(clock.time);
    // A reply that cannot be parsed shows "Unknown" but does not settle the sync check.
    m_ui->clockLabel->setText(time.isValid() ? DisplayClockLabel(time) : QStringLiteral("Unknown"));
    if (!time.isValid() || m_clockTold)
        return;
    // Whether the display follows the PC is known from the first reply that can be read; later ones would
    // undo what the user ticks.
    m_clockTold = true;
    m_ui->syncClockCheck->setChecked(clock.automatic);
    m_ui->syncClockCheck->setEnabled(true);
    // Setting the time by hand is offered only while the display does not follow the computer.
    m_ui->modifyButton->setEnabled(!clock.automatic);
}

void CAdvancedSettings::changeOffset(int x, int y)
{
    m_x = x;
    m_y = y;
    showOffset();
    // Posted with the dialog as owner under the offset key, so reject's m_reads.reset does not
    // drop it.
    m_queue.post(
        this, [x, y](CTerminalInterfaceEx& device) { device.SetOffset(x, y); }, DeviceQueue::Setting(kOffsetKey));
}

void CAdvancedSettings::stepOffset(bool horizontal, OffsetStep step)
{
    // A number still being typed counts: the step goes from it.
    settleTypedOffset();
    if (horizontal)
        changeOffset(StepOffsetX(m_area, m_x, step), m_y);
    else
        changeOffset(m_x, StepOffsetY(m_area, m_y, step));
}

void CAdvancedSettings::showOffset()
{
    for (const auto& [edit, value] : {std::pair(m_ui->offsetXEdit, m_x), std::pair(m_ui->offsetYEdit, m_y)}) {
        // Blocked so showing a value does not count as typing it; otherwise textChanged would call
        // offsetTyped and send it back.
        const QSignalBlocker quiet(edit);
        edit->setText(m_offsetTold ? QString::number(value) : QString());
    }
    m_ui->offsetMiniature->setOffset(m_x, m_y);
}

void CAdvancedSettings::offsetTyped(QLineEdit* edit)
{
    // Typing in the other edit first settles the one before. For example, typing "40" in X and
    // then "7" in Y sends X=40 at once, because m_typedEdit can hold only one edit.
    if (m_typedEdit != edit)
        settleTypedOffset();
    m_typedEdit = edit;
    m_offsetSettle.start();
}

void CAdvancedSettings::settleTypedOffset()
{
    m_offsetSettle.stop();
    // Cleared before changeOffset runs, so any settle reached from inside this one does nothing.
    QLineEdit* edit = std::exchange(m_typedEdit, nullptr);
    if (!edit)
        return;
    const bool horizontal = edit == m_ui->offsetXEdit;
    const int current = horizontal ? m_x : m_y;
    const TypedOffset typed = ReadTypedOffset(edit->text(), current, horizontal ? m_area.maxX() : m_area.maxY());
    switch (typed.kind) {
    // Unchanged sends nothing; Refused only puts m_x and m_y back into the edits; Taken sends the
    // new value paired with the other axis as it is.
    case TypedOffset::Kind::Unchanged:
        return;
    case TypedOffset::Kind::Refused:
        showOffset();
        return;
    case TypedOffset::Kind::Taken:
        if (horizontal)
            changeOffset(typed.value, m_y);
        else
            changeOffset(m_x, typed.value);
        return;
    }
}

void CAdvancedSettings::offsetEditFinished(QLineEdit* edit)
{
    // An emptied edit stands for 0. setText raises textChanged, which marks this edit as typed and
    // starts the timer; the settle that follows then stops the timer and takes the 0 at once.
    if (edit->text().isEmpty())
        edit->setText(QStringLiteral("0"));
    settleTypedOffset();
}

void CAdvancedSettings::testModeClicked(bool checked)
{
    // The radios are usable only in test mode.
    for (QAbstractButton* radio : m_ui->patternGroup->buttons())
        radio->setEnabled(checked);
    // Unticking sends m_programText back to the display; when it is empty, nothing is sent and the
    // display keeps showing the pattern.
    if (checked)
        showTestPattern(checkedPattern());
    else if (!m_programText.isEmpty())
        m_queue.post(this,
            [program = m_programText.toStdString()](CTerminalInterfaceEx& device) { device.SetProgram(program); });
}

void CAdvancedSettings::showTestPattern(TestPattern pattern)
{
    m_queue.post(this, [pattern](CTerminalInterfaceEx& device) { ShowTestPattern(device, pattern); });
}

TestPattern CAdvancedSettings::checkedPattern() const
{
    const int id = m_ui->patternGroup->checkedId();
    // checkedId is -1 when no radio is checked, which falls back to White.
    return id < 0 ? TestPattern::White : TestPattern(id);
}

void CAdvancedSettings::colorTemperatureMoved(int position)
{
    m_ui->colorTemperatureGroup->setTitle(ColorTemperatureTitle(ColorTemperatureKelvin(position)));
}

void CAdvancedSettings::sendColorTemperature(int position)
{
    // The kelvin is computed from the position when the request is posted, under the colour
    // temperature key.
    m_queue.post(
        this,
        [kelvin = ColorTemperatureKelvin(position)](
            CTerminalInterfaceEx& device) { device.SetColorTemperature(kelvin); },
        DeviceQueue::Setting(kColorTemperatureKey));
}

void CAdvancedSettings::syncClockClicked(bool checked)
{
    // Ticking sync disables setting the time by hand, and unticking enables it again.
    m_ui->modifyButton->setEnabled(!checked);
    if (checked) {
        // The computer's time as it is when the request goes, not when it was queued.
        m_queue.post(this, [clock = &m_clock](CTerminalInterfaceEx& device) {
            device.SetRtc(LocalTimeText(*clock), PcTimezoneHours(*clock), 0, 1);
        });
        return;
    }
    // Only automatic time goes off: the display keeps its own time.
    m_queue.post(this, [](CTerminalInterfaceEx& device) {
        const DisplayClock clock = ReadDisplayClock(device.GetRtc());
        if (clock.time.empty()) {
            LogErr("the display did not tell its time; automatic time stays as it is");
            return;
        }
        device.SetRtc(clock.time, clock.timezone, 0, 0);
    });
}

void CAdvancedSettings::modifyClock()
{
    // Modal, and it shares this dialog's clock and queue.
    CDateTimeDlg dialog(this, m_clock, m_queue);
    dialog.exec();
}
