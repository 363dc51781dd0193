#include "app/PictureDecoder.h"

#include <cstring>

#include "core/gfx/Canvas.h"

namespace qv::designer {

QImage DecodePicture(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return {};
    qv::gfx::Image decoded;
    if (!qv::gfx::Image::DecodePng(bytes.data(), bytes.size(), decoded)) return {};
    if (decoded.width <= 0 || decoded.height <= 0) return {};
    QImage image(decoded.width, decoded.height, QImage::Format_RGBA8888);
    if (image.isNull()) return {};
    const size_t rowBytes = static_cast<size_t>(decoded.width) * 4;
    for (int y = 0; y < decoded.height; ++y)
        std::memcpy(image.scanLine(y), decoded.pixels.data() + static_cast<size_t>(y) * decoded.width, rowBytes);
    return image;
}

} // namespace qv::designer
