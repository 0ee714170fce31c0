#include "CIpAddressEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

CIpAddressEdit::CIpAddressEdit(QWidget* parent) : QLineEdit(parent)
{
    // Digits and dots only; whether they make an address is checked on use, with a message, so nothing the
    // user typed is silently dropped or changed.
    static const QRegularExpression address(QStringLiteral(R"([0-9.]{0,15})"));
    setValidator(new QRegularExpressionValidator(address, this));
    setMaxLength(15);
}
