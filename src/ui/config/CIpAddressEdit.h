#pragma once

#include <QLineEdit>

// An edit for a dotted IPv4 address: only numbers up to 255 and dots can be typed, four numbers at most.
class CIpAddressEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CIpAddressEdit)

public:
    explicit CIpAddressEdit(QWidget* parent = nullptr);
};
