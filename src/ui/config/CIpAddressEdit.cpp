#include "CIpAddressEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

CIpAddressEdit::CIpAddressEdit(QWidget* parent) : QLineEdit(parent)
{
    // Partial input stays allowed while typing; whether the address is complete is checked on use.
    static const QRegularExpression address(
        QStringLiteral(R"((?:(?:25[0-5]|2[0-4]\d|[01]?\d?\d)\.){3}(?:25[0-5]|2[0-4]\d|[01]?\d?\d))"));
    setValidator(new QRegularExpressionValidator(address, this));
    setMaxLength(15);
}
