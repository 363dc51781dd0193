#pragma once

#include <cstdint>
#include <vector>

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

// The decoder's pixels are R, G, B, A bytes in memory order, straight alpha.
inline QImage ToQt(const qv::gfx::Image& image) {
    if (image.width <= 0 || image.height <= 0) return {};
    return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                  qsizetype(image.width) * 4, QImage::Format_RGBA8888)
        .copy();
}

} // namespace qv::designer
