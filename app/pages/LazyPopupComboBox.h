#pragma once

#include <QComboBox>

namespace qv::designer {

// A combo box whose popup is made when it is first shown. Qt's combo box
// makes its popup, a list view in a frame of some twenty widgets, on its
// first font change, to hand the popup the font: for a box that a style
// sheet gives a font, that is its polish, before the window's first frame.
// Here the popup takes the box's font as it is first shown instead. (A
// style change still makes it: make the box inside its styled parent.)
class LazyPopupComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    void showPopup() override;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Whether the popup has been handed the box's font; until then it may
    // not exist.
    bool popupHasFont = false;
    bool shown = false;
};

} // namespace qv::designer
