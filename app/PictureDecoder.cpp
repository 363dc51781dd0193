#include "app/PictureDecoder.h"

#include "app/QtConvert.h"
#include "core/gfx/Canvas.h"

namespace qv::designer {

QImage DecodePicture(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return {};
    qv::gfx::Image decoded;
    if (!qv::gfx::Image::DecodePng(bytes.data(), bytes.size(), decoded)) return {};
    return ToQt(decoded);
}

} // namespace qv::designer
