/*
 * Gives the check box its own accessibility interface. Constructing the first box installs a
 * factory with Qt, which consults it when an interface is requested; the interface then reads name
 * and state from the box and routes actions back to it.
 */
#include "gui/checkbox.h"

#include <QAccessibleWidget>

namespace corvina::gui {

namespace {

class CheckBoxAccessible final : public QAccessibleWidget {
public:
    explicit CheckBoxAccessible(CheckBox* box) : QAccessibleWidget(box, QAccessible::CheckBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            if (!name.isEmpty())
                return name;
            // The mnemonic marker is not meant to be read out: "&Preview" becomes "Preview".
            QString shown = box()->text();
            shown.remove(QLatin1Char('&'));
            return shown;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = box()->checkState() == Qt::Checked;
        // A partially checked box reports mixed and not checked, since the line above accepts the
        // full check mark alone.
        s.checkStateMixed = box()->checkState() == Qt::PartiallyChecked;
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // The plain widget base knows no toggle action, so it is added here, and a disabled box
        // does not offer it.
        if (widget()->isEnabled())
            names.prepend(toggleAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        if (action == toggleAction() || action == pressAction()) {
            // On a disabled box the action is dropped here and not passed to the base class.
            if (widget()->isEnabled())
                box()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == toggleAction())
            return {QStringLiteral("Space")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    CheckBox* box() const { return static_cast<CheckBox*>(widget()); }
};

QAccessibleInterface* CheckBoxAccessibleFactory(const QString& className, QObject* object)
{
    // Qt tries class names along the object's inheritance chain, so an exact match is enough; null
    // leaves the object to other factories.
    if (className == QLatin1String(CheckBox::staticMetaObject.className()) && object && object->isWidgetType())
        return new CheckBoxAccessible(static_cast<CheckBox*>(object));
    return nullptr;
}

} // namespace

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    // The static initialiser runs once, however many boxes are created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(CheckBoxAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
}

} // namespace corvina::gui
