/*
 * Walks the user through four pages (Cabling, Arrange, Numbers, Border), sending each page's
 * device steps to the displays' queues and showing the next page only from the callback that
 * reports those requests done. Before the first write, readDisplays keeps a restore point per
 * serial number in m_before. reject queues restore steps built from those points, and finish
 * stores the cascade with AddGroup, notifies the main window and sends finish steps. m_running
 * holds Next, Back and Finish while a step is pending, m_restoring keeps a pending step from
 * moving on, and m_cancelled keeps a pending read from going on once the dialog has closed.
 */
#include "CCascadeWizardDlg.h"

#include "CascadeTileRow.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "devices/DeviceNotice.h"
#include "groups/GroupStore.h"
#include "groups/MemberRequests.h"
#include "shell/Clock.h"
#include "shell/UserPrompts.h"

#include "ui_CCascadeWizardDlg.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <algorithm>

namespace {

// The values are the stepStack page indices, because showStep hands the step straight to
// setCurrentIndex; back relies on them being consecutive when it shows m_step - 1.
enum Step { Cabling = 0, Arrange = 1, Numbers = 2, Border = 3 };

const QString kCaption = QStringLiteral("Cascade Wizard");

// Our drawings at their own size, sharp on high-density screens.
QPixmap Picture(const QString& path, qreal pixelRatio)
{
    QSvgRenderer renderer(path);
    const QSize size = renderer.defaultSize();
    // The pixmap is made at the drawing's default size times the ratio, then tagged with that
    // ratio, so it lays out at the default size in logical pixels: a 200x100 drawing at ratio 2
    // renders into 400x200 device pixels.
    QPixmap pixmap(size * pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

QString NumbersPicturePath(std::size_t displays)
{
    // Only two to five displays have a numbered drawing: 3 gives
    // ":/pictures/cascade-numbers-3.svg", while 1 or 6 fall back to the general picture.
    if (displays >= 2 && displays <= 5)
        return QStringLiteral(":/pictures/cascade-numbers-%1.svg").arg(displays);
    return QStringLiteral(":/pictures/cascade-numbers.svg");
}

} // namespace

CCascadeWizardDlg::CCascadeWizardDlg(
    QWidget* parent, UserPrompts& prompts, const Clock& clock, DeviceQueues& queues, DeviceTable& devices,
    std::vector<DeviceItem> displays)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CCascadeWizardDlg>()),
      m_prompts(prompts),
      m_clock(clock),
      m_queues(queues),
      m_devices(devices),
      m_displays(std::move(displays)),
      m_shift(kCascadeDefaultShift)
{
    m_ui->setupUi(this);
    // From here on m_displays is in serial-number order, and the tiles, reads and restores all
    // follow it. The read callback pairs points[i] with m_displays[i], so this order must not
    // change after construction; stable_sort keeps equal serials in the order given.
    std::stable_sort(
        m_displays.begin(), m_displays.end(), [](const DeviceItem& a, const DeviceItem& b) { return a.sn < b.sn; });

    const qreal ratio = devicePixelRatioF();
    m_ui->cablingPictureLabel->setPixmap(Picture(QStringLiteral(":/pictures/cascade-cabling.svg"), ratio));
    m_ui->numbersPictureLabel->setPixmap(Picture(NumbersPicturePath(m_displays.size()), ratio));
    m_ui->borderPictureLabel->setPixmap(Picture(QStringLiteral(":/pictures/cascade-border.svg"), ratio));

    std::vector<CascadeTileRow::Tile> tiles;
    for (const DeviceItem& display : m_displays)
        tiles.push_back({QString::fromStdString(display.name), QString::fromStdString(display.sn)});
    m_ui->tileRow->setTiles(std::move(tiles));
    m_ui->shiftEdit->setText(QString::number(m_shift));
    // The dialog filters the edit's key presses so that the arrow keys step the shift, as handled
    // in eventFilter.
    m_ui->shiftEdit->installEventFilter(this);

    connect(m_ui->nextButton, &QPushButton::clicked, this, &CCascadeWizardDlg::next);
    connect(m_ui->backButton, &QPushButton::clicked, this, &CCascadeWizardDlg::back);
    connect(m_ui->finishButton, &QPushButton::clicked, this, &CCascadeWizardDlg::finish);
    connect(m_ui->shiftUpButton, &QToolButton::clicked, this, [this] { stepShift(true); });
    connect(m_ui->shiftDownButton, &QToolButton::clicked, this, [this] { stepShift(false); });
    showStep(Cabling);
}

CCascadeWizardDlg::~CCascadeWizardDlg()
{
    // The edit outlives the form's pointers while the dialog's children are destroyed.
    m_ui->shiftEdit->removeEventFilter(this);
}

bool CCascadeWizardDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The arrow keys on the number act like its arrows.
    if (watched == m_ui->shiftEdit && event->type() == QEvent::KeyPress) {
        // The cast is valid only because the event type was checked as KeyPress. Returning true
        // consumes the arrow key so the edit does not handle it as well; every other key and event
        // goes on to the base filter.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepShift(key == Qt::Key_Up);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Only the page and buttons change here; nothing is sent. Exactly one of Next and Finish is
// visible, and that one becomes the default button so Enter presses it; on Arrange the tile row
// takes focus instead.
void CCascadeWizardDlg::showStep(int step)
{
    m_step = step;
    m_ui->stepStack->setCurrentIndex(step);
    m_ui->backButton->setVisible(step != Cabling);
    m_ui->nextButton->setVisible(step != Border);
    m_ui->finishButton->setVisible(step == Border);
    QPushButton* forward = step == Border ? m_ui->finishButton : m_ui->nextButton;
    forward->setDefault(true);
    if (step == Arrange)
        m_ui->tileRow->setFocus();
    else
        forward->setFocus();
}

// Each handler only sends requests. The page changes in their completion callbacks, so m_step
// stays the same until the displays are done. Border has no Next, which is why the default case
// does nothing.
void CCascadeWizardDlg::next()
{
    if (m_running)
        return;
    switch (m_step) {
    case Cabling:
        prepare();
        break;
    case Arrange:
        arrange();
        break;
    case Numbers:
        showBorder();
        break;
    default:
        break;
    }
}

void CCascadeWizardDlg::back()
{
    // Going back only shows the earlier page. Nothing is undone on the displays, and the next Next
    // sends that page's steps again.
    if (!m_running && m_step > Cabling)
        showStep(m_step - 1);
}

void CCascadeWizardDlg::readDisplays(std::function<void()> then)
{
    // A display missing from the window's table still gets a slot, holding null, so that the
    // results stay aligned with m_displays by index.
    std::vector<DeviceQueue*> queues;
    for (const DeviceItem& display : m_displays) {
        DeviceItem* live = liveRecord(display);
        queues.push_back(live ? &m_queues.of(*live) : nullptr);
    }
    m_ui->statusLabel->clear();
    setRunning(true);
    ReadFromEach(
        this, queues, [](CTerminalInterfaceEx& device) { return ReadCascadeRestorePoint(device); },
        [this, then](std::vector<CascadeRestorePoint> points, bool) {
            // Cancelled while reading: nothing may be written any more.
            if (m_cancelled)
                return;
            setRunning(false);
            std::vector<std::string> unread;
            for (std::size_t i = 0; i < m_displays.size(); ++i) {
                // Every point is kept, incomplete ones too; reject later uses complete() to name
                // the displays whose settings could not be put back.
                m_before[m_displays[i].sn] = points[i];
                if (!points[i].complete())
                    unread.push_back(m_displays[i].sn);
            }
            if (!unread.empty()) {
                const QString question = QStringLiteral("The settings of ") + displayNames(unread)
                    + QStringLiteral(" could not be read, so they cannot be put back if the wizard is cancelled. "
                                     "Go on anyway?");
                // Any answer but Yes discards the points and leaves m_read false, so the next Next
                // reads every display again. setRunning(false) has already run, so Next is usable.
                if (m_prompts.message(this, kCaption, question, UserPrompts::Buttons::YesNo, UserPrompts::Icon::Warning)
                    != UserPrompts::Answer::Yes) {
                    m_before.clear();
                    m_ui->statusLabel->setText(QStringLiteral("Nothing was changed on the displays."));
                    return;
                }
            }
            // m_read is set before then() runs, so prepare, called again as the continuation,
            // skips the read and goes on to write.
            m_read = true;
            then();
        });
}

void CCascadeWizardDlg::prepare()
{
    // Once, before the first write: later steps would read back what the wizard itself set.
    if (!m_read) {
        // prepare is its own continuation: the read's callback calls it again, and this time
        // m_read is true.
        readDisplays([this] { prepare(); });
        return;
    }
    std::vector<std::pair<const DeviceItem*, DeviceSteps>> steps;
    for (const DeviceItem& display : m_displays)
        steps.emplace_back(&display, CascadePrepareSteps(display));
    // m_wrote is set before the requests go out, so a Cancel pressed while they are still pending
    // already restores the displays.
    m_wrote = true;
    run(std::move(steps), [this] { showStep(Arrange); });
}

void CCascadeWizardDlg::arrange()
{
    std::vector<std::string> sns;
    for (const DeviceItem& display : m_displays)
        sns.push_back(display.sn);
    m_cascade.members.clear();
    // The members are rebuilt each time Arrange is left, in the order of the indices
    // OrderByLeftEdge returns for the tiles' left edges. Each index is taken as a position in
    // m_displays, which sns mirrors.
    for (const std::size_t index : OrderByLeftEdge(m_ui->tileRow->leftEdges(), sns))
        m_cascade.members.push_back(m_displays[index]);

    std::vector<std::pair<const DeviceItem*, DeviceSteps>> steps;
    for (std::size_t rank = 0; rank < m_cascade.members.size(); ++rank) {
        const DeviceItem& member = m_cascade.members[rank];
        // A member's rank is its place in the arranged order. Rank 0 is the front member, which
        // finish treats as the leader.
        steps.emplace_back(&member, CascadeArrangeSteps(member, static_cast<int>(rank), m_shift));
    }
    run(std::move(steps), [this] { showStep(Numbers); });
}

void CCascadeWizardDlg::showBorder()
{
    std::vector<std::pair<const DeviceItem*, DeviceSteps>> steps;
    // Only the front member of the arranged order is sent border steps.
    if (!m_cascade.members.empty())
        steps.emplace_back(&m_cascade.members.front(), CascadeBorderSteps());
    run(std::move(steps), [this] { showStep(Border); });
}

void CCascadeWizardDlg::stepShift(bool up)
{
    // An unchanged value sends nothing. During a restore the shift is frozen, so no new offsets
    // reach the displays after the restore steps were queued.
    const int shift = StepCascadeShift(m_shift, up);
    if (shift == m_shift || m_restoring)
        return;
    m_shift = shift;
    m_ui->shiftEdit->setText(QString::number(m_shift));
    // The new shift goes to every member with its rank. Before Arrange has run m_cascade.members
    // is empty, so only the number changes.
    std::vector<std::pair<const DeviceItem*, DeviceSteps>> steps;
    for (std::size_t rank = 0; rank < m_cascade.members.size(); ++rank) {
        const DeviceItem& member = m_cascade.members[rank];
        steps.emplace_back(&member, CascadeShiftSteps(member, static_cast<int>(rank), m_shift));
    }
    // Not a step of its own: the number stays free to change while the displays follow.
    m_ui->statusLabel->clear();
    // post, not run: the running state and buttons are untouched, and no page follows. The result
    // is only reported if no restore started meanwhile.
    post(std::move(steps), [this](const std::vector<std::string>& silent) {
        if (!m_restoring)
            reportSilent(silent);
    });
}

void CCascadeWizardDlg::finish()
{
    if (m_running)
        return;
    // If storing fails, nothing is sent and the dialog stays open, so Finish can be pressed again.
    GroupItem cascade = NewCascade(m_cascade.members, LoadGroups(), m_clock.now());
    if (!AddGroup(cascade)) {
        m_ui->statusLabel->setText(QStringLiteral("The cascade could not be stored. Please try again."));
        return;
    }
    // cascade() returns the stored group after accept; the action below is set only on the local
    // copy.
    m_cascade = cascade;
    // The leader goes back to its own program across the cascade; no display keeps a test picture.
    for (std::size_t rank = 0; rank < m_cascade.members.size(); ++rank) {
        const DeviceItem& member = m_cascade.members[rank];
        // operator[] default-constructs a point for a serial number that was never read. The front
        // member gets its program back, or an empty name when playing holds no value; every other
        // member gets an empty name.
        const CascadeRestorePoint& before = m_before[member.sn];
        // Members the window no longer has are skipped. Finish does not wait for these requests,
        // and accept runs right away.
        if (DeviceItem* live = liveRecord(member))
            PostDeviceSteps(m_queues.of(*live), this, CascadeFinishSteps(rank == 0 ? before.playing.value_or("") : ""));
    }
    cascade.action = ActionFound;
    NotifyMainWindow(cascade);
    accept();
}

void CCascadeWizardDlg::reject()
{
    // The dialog closes at once when nothing was written yet, or when a restore is already under
    // way. In the first case m_cancelled stops a pending read callback; in the second the restore
    // steps stay queued.
    if (m_restoring || !m_wrote) {
        m_cancelled = true;
        QDialog::reject();
        return;
    }
    // m_restoring goes first so that pending step callbacks and stepShift stop. Finish and the
    // shift buttons are disabled here because setRunning does not cover them.
    m_restoring = true;
    setRunning(true);
    m_ui->finishButton->setEnabled(false);
    m_ui->shiftUpButton->setEnabled(false);
    m_ui->shiftDownButton->setEnabled(false);
    m_ui->statusLabel->setText(QStringLiteral("Putting the displays back as they were…"));
    // After whatever the wizard still has queued on each display.
    std::vector<std::pair<const DeviceItem*, DeviceSteps>> steps;
    std::vector<std::string> unread;
    for (const DeviceItem& display : m_displays) {
        // Restore steps are built even from an incomplete point. Such a display is still named as
        // not put back, whatever it answers.
        const CascadeRestorePoint& before = m_before[display.sn];
        if (!before.complete())
            unread.push_back(display.sn);
        steps.emplace_back(&display, CascadeRestoreSteps(before));
    }
    post(std::move(steps), [this, unread](const std::vector<std::string>& silent) {
        // Closed meanwhile by a second Cancel: nobody waits for the answer any more.
        if (!isVisible())
            return;
        // A display is named if its point was incomplete or it did not answer; ones the window no
        // longer has arrive in silent through post.
        std::vector<std::string> notBack;
        for (const DeviceItem& display : m_displays) {
            const auto named = [&display](const std::vector<std::string>& sns) {
                return std::find(sns.begin(), sns.end(), display.sn) != sns.end();
            };
            if (named(unread) || named(silent))
                notBack.push_back(display.sn);
        }
        if (!notBack.empty()) {
            m_prompts.warning(this, kCaption,
                QStringLiteral("These displays could not be put back as they were: ") + displayNames(notBack)
                    + QStringLiteral(". Their offset, input, brightness, colour temperature or program may still be "
                                     "the wizard's."));
        }
        QDialog::reject();
    });
}

DeviceItem* CCascadeWizardDlg::liveRecord(const DeviceItem& display) const
{
    const auto found = m_devices.find(QString::fromStdString(display.sn));
    return found == m_devices.end() ? nullptr : &found->second;
}

void CCascadeWizardDlg::post(
    std::vector<std::pair<const DeviceItem*, DeviceSteps>> steps, std::function<void(std::vector<std::string>)> done)
{
    // A display without a live record gets no requests. It is reported as silent, ahead of the
    // displays that did not answer.
    std::vector<MemberSteps> members;
    std::vector<std::string> missing;
    for (auto& [display, displaySteps] : steps) {
        if (DeviceItem* live = liveRecord(*display))
            members.push_back({&m_queues.of(*live), display->sn, std::move(displaySteps)});
        else
            missing.push_back(display->sn);
    }
    // missing and done are captured by value because the callback runs after this function has
    // returned.
    PostMemberSteps(this, std::move(members), [missing, done](std::vector<std::string> silent) {
        silent.insert(silent.begin(), missing.begin(), missing.end());
        done(std::move(silent));
    });
}

void CCascadeWizardDlg::run(std::vector<std::pair<const DeviceItem*, DeviceSteps>> steps, std::function<void()> then)
{
    m_ui->statusLabel->clear();
    setRunning(true);
    // Unless a restore began, the running state ends, the silent displays are named and then moves
    // on. During a restore, the running state stays on as reject set it.
    post(std::move(steps), [this, then](const std::vector<std::string>& silent) {
        // Cancelled meanwhile: the displays are being put back, the wizard goes no further.
        if (m_restoring)
            return;
        setRunning(false);
        reportSilent(silent);
        then();
    });
}

void CCascadeWizardDlg::setRunning(bool running)
{
    m_running = running;
    // Finish is not disabled here; finish() checks m_running itself.
    m_ui->nextButton->setEnabled(!running);
    m_ui->backButton->setEnabled(!running);
    m_ui->tileRow->setEnabled(!running);
    if (running)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void CCascadeWizardDlg::reportSilent(const std::vector<std::string>& sns)
{
    // An empty list leaves the label alone; run has already cleared it.
    if (sns.empty())
        return;
    m_ui->statusLabel->setText(QStringLiteral("Not every display answered: ") + displayNames(sns) + QLatin1Char('.'));
}

QString CCascadeWizardDlg::displayNames(const std::vector<std::string>& sns) const
{
    QStringList names;
    for (const std::string& sn : sns) {
        const auto display
            = std::find_if(m_displays.begin(), m_displays.end(), [&](const DeviceItem& item) { return item.sn == sn; });
        // A serial not among m_displays, or one whose name is empty, is shown bare. Serial "A1"
        // with the name "Left" gives "Left (A1)".
        const QString name = display == m_displays.end() ? QString() : QString::fromStdString(display->name);
        names << (name.isEmpty() ? QString::fromStdString(sn)
                                 : name + QStringLiteral(" (") + QString::fromStdString(sn) + QLatin1Char(')'));
    }
    return names.join(QStringLiteral(", "));
}
