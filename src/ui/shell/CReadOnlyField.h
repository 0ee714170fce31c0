#pragma once

#include <QLineEdit>

// A one-line field that shows a value the user changes by other means (buttons, the arrow keys), never by
// typing. Qt tells assistive technology that every line edit is editable, read-only or not; this one is
// told to be read-only only, so a screen reader does not offer to type into it.
class CReadOnlyField final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CReadOnlyField)

public:
    explicit CReadOnlyField(QWidget* parent = nullptr);
    ~CReadOnlyField() override;
};
