#pragma once

#include <QList>
#include <QString>

class QAbstractButton;
class QWidget;

namespace qv::designer {

// A widget that reacts to a mouse click without being a button (a variation
// card's picture, the reference thumbnail) is shown to assistive technology
// as a button with that name, whose press action sends it the click a mouse
// would; whoever watches its clicks cannot tell the two apart. Buttons that
// only show under the mouse (a card's extraction buttons) are offered as
// further actions of that name, each clicking its button.
void MakeClickableAccessible(QWidget* widget, const QString& name, const QList<QAbstractButton*>& hoverButtons = {});

} // namespace qv::designer
