/*
 * Gives marked widgets an accessibility interface of the button role and turns its actions into
 * clicks. MakeClickableAccessible stores the mark and the hover buttons as dynamic properties on
 * the widget; the factory reads the mark when Qt asks for an interface, and ClickableInterface
 * reads the buttons each time its actions are listed or run. The order matters: a widget has to
 * carry the mark before its interface is made, or the earlier interface has to be dropped.
 */
#include "app/pages/ClickableAccessible.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

namespace qv::designer {

namespace {

constexpr const char* kClickableProperty = "accessibleClick";
constexpr const char* kHoverButtonsProperty = "accessibleHoverButtons";

QList<QAbstractButton*> HoverButtons(const QWidget* widget) {
    QList<QAbstractButton*> buttons;
    for (const QVariant& entry : widget->property(kHoverButtonsProperty).toList())
        if (auto* button = qobject_cast<QAbstractButton*>(entry.value<QObject*>())) buttons << button;
    return buttons;
}

class ClickableInterface : public QAccessibleWidget {
public:
    explicit ClickableInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    // Lists the press action first, then the hover buttons by their text, leaving out what is
    // disabled. The buttons are listed even while hidden.
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << pressAction();
        for (const QAbstractButton* button : HoverButtons(widget()))
            if (button->isEnabled()) names << button->text();
        return names + QAccessibleWidget::actionNames();
    }

    // Hover buttons are matched by text before the press action, so a button's text must differ
    // from the other action names to keep those reachable.
    void doAction(const QString& name) override {
        for (QAbstractButton* button : HoverButtons(widget()))
            if (button->text() == name) return button->click();
        if (name != pressAction()) return QAccessibleWidget::doAction(name);
        if (!widget()->isEnabled()) return;
        const QPointF local = QRectF(widget()->rect()).center();
        const QPointF global = widget()->mapToGlobal(local);
        // Press and release go straight to the widget at its centre, so its event filters receive
        // them like those of a mouse.
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &release);
    }
};

QAccessibleInterface* ClickableFactory(const QString&, QObject* object) {
    // Returning null for an unmarked object lets Qt go on to its other factories.
    if (object && object->isWidgetType() && object->property(kClickableProperty).toBool())
        return new ClickableInterface(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void MakeClickableAccessible(QWidget* widget, const QString& name, const QList<QAbstractButton*>& hoverButtons) {
    // Asked first for every object, so it is installed once, before any
    // interface is made for a marked widget.
    static const bool installed = [] {
        QAccessible::installFactory(&ClickableFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kClickableProperty, true);
    QVariantList buttons;
    for (QAbstractButton* button : hoverButtons) buttons << QVariant::fromValue<QObject*>(button);
    // A later call replaces the list, so it must name all the buttons again.
    widget->setProperty(kHoverButtonsProperty, buttons);
    // An interface made before the widget was marked (setting its
    // description makes one) is dropped, so the next one is ours.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
    if (made && !dynamic_cast<ClickableInterface*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    widget->setAccessibleName(name);
}

} // namespace qv::designer
