#pragma once

#include <QObject>

class QWidget;

namespace qv::designer {

// Every edit of a settings field is saved at once, so a combo box or spin
// box that merely passes under the pointer while the page scrolls must not
// take the wheel: it turns only a field that has the focus, and otherwise
// the wheel goes on to the scroll area.
class WheelNeedsFocus : public QObject {
    Q_OBJECT
public:
    // Guards every combo box and spin box below root, once each; call again
    // after adding fields.
    static void Apply(QWidget* root);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace qv::designer
