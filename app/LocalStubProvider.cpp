#include "app/LocalStubProvider.h"

#include <algorithm>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

#include "app/QtConvert.h"

namespace qv::designer {

namespace {

int StubSide(int32_t value) {
    if (value < 1) return 64;
    return std::min<int32_t>(value, 2048);
}

} // namespace

const char* LocalStubProvider::Name() const { return "local-stub"; }

qv::Result<qv::ai::GenerationResult> LocalStubProvider::Generate(const qv::ai::GenerationRequest& request) {
    if (request.prompt.empty()) return qv::Error{"empty prompt", 0};
    const int w = StubSide(request.width);
    const int h = StubSide(request.height);
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(43, 43, 48));
    {
        QPainter painter(&image);
        painter.fillRect(QRectF(0.08 * w, 0.08 * h, 0.84 * w, 0.84 * h), QColor(138, 127, 214));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 209, 102));
        const double r = 0.07 * std::min(w, h);
        for (double cx : {0.25 * w, 0.5 * w, 0.75 * w})
            painter.drawEllipse(QRectF(cx - r, h / 2.0 - r, 2 * r, 2 * r));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    qv::ai::GenerationResult result;
    result.png = ToBytes(png);
    result.model = request.model;
    return result;
}

} // namespace qv::designer
