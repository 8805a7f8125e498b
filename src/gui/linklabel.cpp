/*
 * Shows a text as a rich-text label holding one anchor, and turns mouse clicks, keys and
 * assistive-technology actions into one signal. All three paths meet in press(), the one place
 * that checks the enabled state and emits activated(). The enabled state also decides the markup,
 * so render() runs again whenever it changes. The accessible interface comes from a factory
 * installed when the first label is constructed.
 */
#include "gui/linklabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>

namespace corvina::gui {

namespace {

// What assistive technology sees of a LinkLabel: a link whose press action
// follows it. Qt's own interface for a label offers only a focus action and
// reports a plain label.
class LinkLabelAccessible final : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            // The fallback is the stored text, not QLabel's text(), which holds the anchor markup.
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? link()->plainText() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // A disabled link offers no press action, in step with press(), which would ignore it.
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            link()->press();
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction())
            return {QStringLiteral("Enter")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

private:
    LinkLabel* link() const { return static_cast<LinkLabel*>(widget()); }
};

QAccessibleInterface* LinkLabelAccessibleFactory(const QString& className, QObject* object)
{
    // Qt asks with the class names along an object's inheritance chain. The meta-object's name
    // includes the namespaces, and null leaves other classes to their own interfaces.
    if (className == QLatin1String(LinkLabel::staticMetaObject.className()) && object && object->isWidgetType())
        return new LinkLabelAccessible(static_cast<LinkLabel*>(object));
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(parent), m_text(text)
{
    // The static initialiser runs once per process, so further labels do not install the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(LinkLabelAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QLabel::linkActivated, this, &LinkLabel::press);
    render();
}

void LinkLabel::press()
{
    if (isEnabled())
        Q_EMIT activated();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    // Taken before QLabel sees them: with the anchor focused, it would answer Enter with
    // linkActivated and so press a second time.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        press();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        render();
}

// The format is fixed to rich text, so both branches escape the text to show it as typed. The "#"
// target is never used, as press() takes no address.
void LinkLabel::render()
{
    // A disabled link is shown as plain grey text, as a disabled link control is.
    if (isEnabled())
        setText(QStringLiteral("<a href=\"#\">%1</a>").arg(m_text.toHtmlEscaped()));
    else
        setText(m_text.toHtmlEscaped());
}

} // namespace corvina::gui
