#include "app/pages/WheelNeedsFocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace qv::designer {

namespace {

constexpr const char* kGuardedProperty = "qvWheelNeedsFocus";

} // namespace

void WheelNeedsFocus::Apply(QWidget* root) {
    auto* filter = root->findChild<WheelNeedsFocus*>(QString(), Qt::FindDirectChildrenOnly);
    if (!filter) filter = new WheelNeedsFocus(root);
    QList<QWidget*> fields;
    for (QComboBox* combo : root->findChildren<QComboBox*>()) fields << combo;
    for (QAbstractSpinBox* spin : root->findChildren<QAbstractSpinBox*>()) fields << spin;
    for (QWidget* field : fields) {
        if (field->property(kGuardedProperty).toBool()) continue;
        field->setProperty(kGuardedProperty, true);
        // The default wheel focus would hand the field the focus first.
        field->setFocusPolicy(Qt::StrongFocus);
        field->installEventFilter(filter);
    }
}

bool WheelNeedsFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    auto* field = qobject_cast<QWidget*>(watched);
    if (!field || field->hasFocus()) return false;
    // Unaccepted, the event travels on to the parents and scrolls the page.
    event->ignore();
    return true;
}

} // namespace qv::designer
