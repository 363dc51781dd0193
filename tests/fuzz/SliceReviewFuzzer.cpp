#include <cstddef>
#include <cstdint>
#include <string>

#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QString>

#include "app/library/SliceReviewDialog.h"
#include "core/File.h"
#include "core/Json.h"
#include "tests/fuzz/FuzzApplication.h"
#include "tests/fuzz/FuzzInput.h"

namespace {

uint8_t Byte(std::string_view bytes, size_t at) {
    return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0;
}

int Coordinate(std::string_view bytes, size_t at) {
    return static_cast<int16_t>(Byte(bytes, at) | (Byte(bytes, at + 1) << 8));
}

void Send(QWidget* widget, QEvent::Type type, const QPointF& at) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// Input: a slice manifest, the marker, then the gestures: the sheet's width
// and height (a byte each) and pairs of 16-bit view positions, a press, the
// drags, a release and again. The review loads the manifest over the sheet,
// paints it, follows the gestures and saves the manifest back as a re-slice
// does first.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qv::fuzz::StartOffscreenApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [manifest, gestures] = qv::fuzz::SplitInput(data, size);
    if (gestures.size() > 256) return 0;
    qv::fuzz::ClearScratch();
    const std::string manifestPath = qv::fuzz::WriteScratch("Ui Elements/sheet.manifest.json", manifest);
    const std::string sheetPath = (qv::fuzz::ScratchFolder() / "Ui Elements/sheet.png").string();
    QImage sheet(1 + Byte(gestures, 0) % 64, 1 + Byte(gestures, 1) % 64, QImage::Format_RGBA8888);
    sheet.fill(QColor(40, 200, 255, 128));
    sheet.save(QString::fromStdString(sheetPath), "PNG");

    qv::designer::SliceReviewDialog dialog{qv::Path(manifestPath), qv::Path(sheetPath),
                                           qv::Path((qv::fuzz::ScratchFolder() / "out").string())};
    // No tool there: the re-slice saves the manifest and stops.
    dialog.SetSliceToolPath(qv::Path((qv::fuzz::ScratchFolder() / "no-tool").string()));
    auto* canvas = dialog.findChild<QWidget*>("sliceCanvas");
    canvas->resize(480, 320);
    QImage view(canvas->size(), QImage::Format_ARGB32_Premultiplied);

    size_t at = 2;
    for (int stroke = 0; stroke < 4 && at + 4 <= gestures.size(); ++stroke) {
        Send(canvas, QEvent::MouseButtonPress, QPointF(Coordinate(gestures, at), Coordinate(gestures, at + 2)));
        at += 4;
        for (int step = 0; step < 4 && at + 4 <= gestures.size(); ++step, at += 4)
            Send(canvas, QEvent::MouseMove, QPointF(Coordinate(gestures, at), Coordinate(gestures, at + 2)));
        Send(canvas, QEvent::MouseButtonRelease, QPointF(0, 0));
    }
    canvas->render(&view);

    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Re-slice") button->click();
    // What the review saved must read back as JSON.
    auto saved = qv::File::ReadAllText(qv::Path(manifestPath));
    if (saved.ok && qv::Json::Parse(std::string(manifest)).ok && !qv::Json::Parse(saved.value).ok) __builtin_trap();
    qv::fuzz::DeleteLaterNow();
    return 0;
}
