#pragma once

#include <QString>
#include <QTextDocument>

namespace qv::designer::test {

// The text Qt shows for a tool tip or an auto-format label: text that looks
// like markup is rendered as rich text.
inline QString ShownText(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace qv::designer::test
