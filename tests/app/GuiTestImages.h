/*
 * Encodes flat test pictures in memory and reads back the size of encoded ones, so GUI tests need
 * no image files.
 */
#pragma once

#include <cstdint>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace qv::designer::test {

// A flat picture of one colour, encoded in the given format.
inline std::vector<uint8_t> EncodedPicture(int width, int height, QColor color, const char* format = "PNG") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Bytes that cannot be decoded leave the image null, which gives a size of 0 x 0.
inline QSize DecodedSize(const std::vector<uint8_t>& bytes) {
    QImage image;
    image.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
    return image.size();
}

} // namespace qv::designer::test
