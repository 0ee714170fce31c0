#include "CUSBDriveSelectDlg.h"

// Placeholder until the export dialog lands: it ends with Cancel.
struct CUSBDriveSelectDlg::State {
    QString programName;
};

CUSBDriveSelectDlg::CUSBDriveSelectDlg(QWidget* parent, UserPrompts&, const QString& programName)
    : QDialog(parent),
      m_state(std::make_unique<State>(State{programName}))
{
}

CUSBDriveSelectDlg::~CUSBDriveSelectDlg() = default;
