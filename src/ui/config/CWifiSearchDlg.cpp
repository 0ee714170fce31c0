/*
 * Builds the dialog's widgets from its form and adds no behaviour of its own.
 */
#include "CWifiSearchDlg.h"

#include "ui_CWifiSearchDlg.h"

CWifiSearchDlg::CWifiSearchDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CWifiSearchDlg>())
{
    m_ui->setupUi(this);
}

CWifiSearchDlg::~CWifiSearchDlg() = default;
