#pragma once

#include <QString>

class QWidget;

namespace qv::designer {

// A widget that reacts to a mouse click without being a button (a variation
// card's picture, the reference thumbnail) is shown to assistive technology
// as a button with that name, whose press action sends it the click a mouse
// would; whoever watches its clicks cannot tell the two apart.
void MakeClickableAccessible(QWidget* widget, const QString& name);

} // namespace qv::designer
