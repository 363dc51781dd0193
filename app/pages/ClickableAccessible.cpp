#include "app/pages/ClickableAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace qv::designer {

namespace {

constexpr const char* kClickableProperty = "accessibleClick";

class ClickableInterface : public QAccessibleWidget {
public:
    explicit ClickableInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Button) {}

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name != pressAction()) return QAccessibleWidget::doAction(name);
        if (!widget()->isEnabled()) return;
        const QPointF local = QRectF(widget()->rect()).center();
        const QPointF global = widget()->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(widget(), &release);
    }
};

QAccessibleInterface* ClickableFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->property(kClickableProperty).toBool())
        return new ClickableInterface(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void MakeClickableAccessible(QWidget* widget, const QString& name) {
    // Asked first for every object, so it is installed once, before any
    // interface is made for a marked widget.
    static const bool installed = [] {
        QAccessible::installFactory(&ClickableFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kClickableProperty, true);
    widget->setAccessibleName(name);
}

} // namespace qv::designer
