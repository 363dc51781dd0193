#pragma once

#include <cstdint>
#include <vector>

#include <cstring>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "core/Path.h"
#include "core/String.h"
#include "core/gfx/Canvas.h"

// The one place where the shell turns Qt's text, paths and bytes into the
// libraries' types and back.
namespace qv::designer {

inline qv::String ToQv(const QString& text) { return qv::String(text.toUtf8().toStdString()); }

inline QString ToQt(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline qv::Path ToQvPath(const QString& path) { return qv::Path(ToQv(path)); }

inline QString ToQt(const qv::Path& path) { return ToQt(path.Text()); }

inline std::vector<uint8_t> ToBytes(const QByteArray& bytes) {
    return std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size());
}

inline QByteArray ToQt(const std::vector<uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// A null image when the picture is empty or Qt cannot hold it.
inline QImage ToQt(const qv::gfx::Image& picture) {
    if (picture.width <= 0 || picture.height <= 0) return {};
    QImage image(picture.width, picture.height, QImage::Format_RGBA8888);
    if (image.isNull()) return {};
    const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + static_cast<size_t>(y) * picture.width, rowBytes);
    return image;
}

} // namespace qv::designer
