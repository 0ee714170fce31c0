/*
 * Makes a read-only line edit describe itself to assistive technology as read-only, selectable
 * text rather than as editable text. A factory, installed once, builds a custom accessible
 * interface for this class. The constructor also drops any plain interface that was made before
 * the factory could apply.
 */
#include "CReadOnlyField.h"

#include <QAccessibleWidget>

namespace {

class ReadOnlyFieldAccessible final : public QAccessibleWidget {
public:
    explicit ReadOnlyFieldAccessible(CReadOnlyField* field) : QAccessibleWidget(field, QAccessible::EditableText) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // These flags replace the ones the base interface reports for a line edit, so the field is
        // not announced as editable.
        state.editable = false;
        state.readOnly = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        // The value that assistive technology reads is the field's current text.
        if (kind == QAccessible::Value)
            return static_cast<const CReadOnlyField*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object)
{
    // Returning null for every other class leaves those classes to Qt's other factories.
    if (className == QLatin1String(CReadOnlyField::staticMetaObject.className()))
        return new ReadOnlyFieldAccessible(static_cast<CReadOnlyField*>(object));
    return nullptr;
}

} // namespace

CReadOnlyField::CReadOnlyField(QWidget* parent) : QLineEdit(parent)
{
    // A function-local static runs the lambda only once, so the factory is installed when the
    // first field is built and never again.
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setReadOnly(true);
    // Events sent while the line edit part was built may have made a plain line edit's interface already.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(this);
    // Deleting the stale interface lets the next query build one through the factory.
    if (accessible && !dynamic_cast<ReadOnlyFieldAccessible*>(accessible))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(accessible));
}

CReadOnlyField::~CReadOnlyField() = default;
