/*
 * Draws a fixed placeholder picture instead of asking a hosted service: the prompt only has to be
 * non-empty, and just the requested size shapes the result.
 */
#include "app/LocalStubProvider.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

#include "app/PictureDecoder.h"

namespace qv::designer {

namespace {

// Too small becomes the smallest useful panel; too large is capped so that a
// stray request cannot ask for gigabytes.
int ClampedSide(int side) {
    // Only sides below 1 are raised: 0 gives 64, 30 stays 30 and 5000 gives 2048.
    if (side < 1) return LocalStubProvider::kMinSide;
    return std::min(side, LocalStubProvider::kMaxSide);
}

} // namespace

const char* LocalStubProvider::Name() const { return "local-stub"; }

qv::Result<qv::ai::GenerationResult> LocalStubProvider::Generate(const qv::ai::GenerationRequest& request) {
    if (request.prompt.empty()) return qv::Error{"empty prompt", 0};
    const int w = ClampedSide(request.width);
    const int h = ClampedSide(request.height);

    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(43, 43, 48));
    {
        // The enclosing block ends the painter before the image is encoded.
        QPainter painter(&image);
        painter.fillRect(QRectF(0.08 * w, 0.08 * h, 0.84 * w, 0.84 * h), QColor(138, 127, 214));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 209, 102));
        // The shorter side sets the radius, which keeps the circles inside the panel: 400 x 200
        // gives r = 14, with centres at x = 100, 200 and 300 and y = 100.
        const double r = 0.07 * std::min(w, h);
        const double y = h / 2.0;
        for (const double x : {0.25 * w, 0.5 * w, 0.75 * w}) painter.drawEllipse(QRectF(x - r, y - r, 2 * r, 2 * r));
    }

    std::vector<uint8_t> png = EncodePicture(image);
    if (png.empty()) return qv::Error{"cannot encode the placeholder picture", 0};
    return qv::ai::GenerationResult{std::move(png), request.model};
}

} // namespace qv::designer
