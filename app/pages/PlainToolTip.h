#pragma once

#include <QString>

namespace qv::designer {

// A tool tip that shows the text as it is. Qt renders a tool tip as rich text
// when it looks like markup, so a prompt or a folder name holding "<b>" or
// "&lt;" would be interpreted; such a text is escaped, any other is returned
// unchanged.
QString PlainToolTip(const QString& text);

} // namespace qv::designer
