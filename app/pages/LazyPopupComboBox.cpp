#include "app/pages/LazyPopupComboBox.h"

#include <QEvent>

namespace qv::designer {

void LazyPopupComboBox::showPopup() {
    if (!popupHasFont) {
        popupHasFont = true;
        QEvent fontChange(QEvent::FontChange);
        QComboBox::changeEvent(&fontChange);
    }
    QComboBox::showPopup();
}

void LazyPopupComboBox::changeEvent(QEvent* event) {
    // Until the box is first shown its size hint is worked out again at the
    // show (the policy below), so skipping Qt's handling loses nothing.
    if (event->type() == QEvent::FontChange && !popupHasFont && !shown && !isEditable() &&
        sizeAdjustPolicy() == AdjustToContentsOnFirstShow) {
        QWidget::changeEvent(event);
        return;
    }
    if (event->type() == QEvent::FontChange) popupHasFont = true;
    QComboBox::changeEvent(event);
}

void LazyPopupComboBox::showEvent(QShowEvent* event) {
    shown = true;
    QComboBox::showEvent(event);
}

} // namespace qv::designer
