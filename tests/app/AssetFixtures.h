#pragma once

#include <string>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "app/ShellEnvironment.h"

// Pictures and look-ups that the asset library's tests share.
namespace qv::designer::test {

// An encoded picture of one colour; format "PNG" or "JPEG".
inline std::string Picture(int width, int height, QRgb colour = 0xff3366cc, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

inline std::string Svg(const char* attributes) {
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + attributes +
           "><rect x=\"0\" y=\"0\" width=\"4\" height=\"4\" fill=\"red\"/></svg>";
}

// Writes a file into the process's working folder.
inline void WriteCwd(const QString& name, const std::string& bytes) {
    QFile file(name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes.data(), qint64(bytes.size()));
}

// Removes the widgets that the last gallery rebuild replaced.
inline void DropReplacedWidgets() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The labels below root showing exactly this text, in creation order.
inline QList<QLabel*> LabelsWithText(QWidget& root, const QString& text) {
    DropReplacedWidgets();
    QList<QLabel*> found;
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text() == text) found.append(label);
    }
    return found;
}

} // namespace qv::designer::test
