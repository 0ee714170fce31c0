#include "CWinLumaslabDlg.h"

#include "shell/AppVersion.h"

#include <QIcon>
#include <QLabel>

CWinLumaslabDlg::CWinLumaslabDlg(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Lumaslab ") + QString::fromLatin1(kVersionText));
    setWindowIcon(QIcon(QStringLiteral(":/icons/lumaslab.svg")));
    auto* welcome = new QLabel(tr("Looking for displays on the local network…"), this);
    welcome->setObjectName(QStringLiteral("welcomeLabel"));
    welcome->setAlignment(Qt::AlignCenter);
    setCentralWidget(welcome);
    resize(900, 600);

    m_messageTarget
        = MessageTarget::create(this, [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
              return handleMessage(message, wParam, lParam);
          });
    SetMainWindowTarget(m_messageTarget);
}

CWinLumaslabDlg::~CWinLumaslabDlg()
{
    stopMessages();
}

void CWinLumaslabDlg::stopMessages()
{
    if (MainWindowTarget() == m_messageTarget)
        SetMainWindowTarget({});
    m_messageTarget->detach();
}

std::intptr_t CWinLumaslabDlg::handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    static_cast<void>(message);
    static_cast<void>(wParam);
    static_cast<void>(lParam);
    return 0;
}
