/*
 * Escapes markup-like text into a pre-wrap paragraph, which keeps its line breaks and spaces.
 */
#include "app/pages/PlainToolTip.h"

#include <QTextDocument>

namespace qv::designer {

QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return "<p style='white-space:pre-wrap'>" + text.toHtmlEscaped() + "</p>";
}

} // namespace qv::designer
