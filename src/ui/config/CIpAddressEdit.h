#pragma once

#include <QLineEdit>

// An edit for a dotted IPv4 address: digits and dots only, at most 15 characters.
class CIpAddressEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CIpAddressEdit)

public:
    explicit CIpAddressEdit(QWidget* parent = nullptr);
};
