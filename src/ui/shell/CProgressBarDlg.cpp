/*
 * Runs a task behind a frameless modal progress dialog. Showing the dialog the first time hands
 * the task its message window and starts it. The task's WM_PROGRESS messages then move the bar,
 * swap in a final text with a Close button, or accept the dialog. Escape and the close box do
 * nothing until a finishing code has set m_finished.
 */
#include "CProgressBarDlg.h"

#include "ui_CProgressBarDlg.h"

CProgressBarDlg::CProgressBarDlg(QWidget* parent, CProgressBarHandler& handler, void* argument)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_ui(std::make_unique<Ui::CProgressBarDlg>()),
      m_handler(handler),
      m_argument(argument)
{
    m_ui->setupUi(this);
    m_ui->progressBar->setRange(0, 100);
    m_ui->closeButton->hide();
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // Messages delivered to m_window are routed into handleMessage on this dialog.
    m_window = MessageTarget::create(this, [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
        return handleMessage(message, wParam, lParam);
    });
}

CProgressBarDlg::~CProgressBarDlg()
{
    m_window->detach();
}

void CProgressBarDlg::reject()
{
    if (m_finished)
        QDialog::reject();
}

void CProgressBarDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent runs again after a hide and a re-show; the flag starts the task only the first
    // time.
    if (m_started)
        return;
    m_started = true;
    placeOverParent();
    m_handler.SetProgressWindow(m_window);
    m_handler.StartTask(m_argument);
}

void CProgressBarDlg::placeOverParent()
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QRect area(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    // The dialog is centred across the parent, shifted 10 pixels right, and placed a third of the
    // way down. Example: a 400x300 dialog over an 800x600 parent at (0,0) goes to (210, 100),
    // since (800-400)/2+10 = 210 and (600-300)/3 = 100.
    move(area.left() + (area.width() - width()) / 2 + 10, area.top() + (area.height() - height()) / 3);
}

std::intptr_t CProgressBarDlg::handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message != WM_PROGRESS)
        return 0;
    const int code = static_cast<int>(wParam);
    if (code == kProgressFinished) {
        m_finished = true;
        accept();
        return 0;
    }
    // Every code except kProgressFinished sets the status text from lParam, including the code
    // that finishes with a message.
    m_ui->statusLabel->setText(ProgressText(lParam));
    if (code == kProgressFinishedWithMessage) {
        m_finished = true;
        m_ui->progressBar->hide();
        m_ui->percentLabel->hide();
        m_ui->closeButton->show();
        m_ui->closeButton->setFocus();
        return 0;
    }
    // Any other code is taken as a percentage and shown on the bar, whose range is 0..100.
    m_ui->progressBar->setValue(code);
    m_ui->percentLabel->setText(QString::number(code) + u'%');
    return 0;
}
