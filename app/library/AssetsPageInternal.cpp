/*
 * Helpers for asset pages: they lay cards out in rows and clear them again, prepare thumbnails and
 * icons, measure SVGs, check and order file names, and write files atomically. They hold no state
 * between calls; the row being filled belongs to the caller.
 */
#include "app/library/AssetsPageInternal.h"

#include <string_view>

#include <QBoxLayout>
#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

#include "app/QtConvert.h"
#include "core/File.h"
#include "core/gfx/Canvas.h"

namespace qv::designer::assets {

// If kCardsPerRow were 3, seven cards would give two full rows added along the way and a last row
// of one added here. A count of zero adds nothing.
void AddCardRows(QBoxLayout* layout, int count, const std::function<QWidget*(int index)>& makeCard) {
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < count; ++i) AddToCardRows(layout, row, makeCard(i));
    if (row) layout->addLayout(row);
}

// Start with row null and pass the same variable for each card. A full row goes to the layout and
// row returns to null; a partly filled one stays with the caller, who must add it at the end.
void AddToCardRows(QBoxLayout* layout, QHBoxLayout*& row, QWidget* card) {
    if (!row) {
        row = new QHBoxLayout;
        row->setSpacing(14);
    }
    row->addWidget(card);
    if (row->count() == kCardsPerRow) {
        layout->addLayout(row);
        row = nullptr;
    }
}

// Only shrinks, keeping proportions; a smaller picture is not enlarged.
QPixmap Thumbnail(QImage image) {
    if (image.width() > kThumbnailWidth || image.height() > kThumbnailHeight)
        image =
            image.scaled(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QPixmap::fromImage(image);
}

// takeAt hands the item over, so it must be deleted here. A nested layout is its own item, so it
// has to be emptied before the delete. Widgets are not owned by their items and go through
// deleteLater, which lets a widget's running signal handler finish.
void ClearLayoutItems(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        if (QLayout* nested = item->layout()) ClearLayoutItems(nested);
        delete item;
    }
}

// Draws at twice the given size. For size 20 the side is 40, the bars are 17.6 long and 3.2 thick,
// and the horizontal one starts at 11.2, 18.4, which centres it.
QIcon MakePlusIcon(int size, const QColor& normal, const QColor& active) {
    const int side = size * 2;
    const qreal length = side * 0.44;
    const qreal thickness = side * 0.08;
    const QRectF horizontal((side - length) / 2, (side - thickness) / 2, length, thickness);
    const QRectF vertical((side - thickness) / 2, (side - length) / 2, thickness, length);
    QIcon icon;
    for (const auto& [colour, mode] : {std::pair{normal, QIcon::Normal}, std::pair{active, QIcon::Active}}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(horizontal, thickness / 2, thickness / 2);
        painter.drawRoundedRect(vertical, thickness / 2, thickness / 2);
        painter.end();
        icon.addPixmap(pixmap, mode, QIcon::Off);
    }
    return icon;
}

// The view box is preferred because it keeps fractions, while defaultSize is in whole numbers. An
// invalid document gives -1 × -1, not zero.
QSizeF SvgSize(const QByteArray& document) {
    QSvgRenderer renderer(document);
    if (!renderer.isValid()) return {};
    const QRectF viewBox = renderer.viewBoxF();
    if (viewBox.width() > 0 && viewBox.height() > 0) return viewBox.size();
    return QSizeF(renderer.defaultSize());
}

// The extension must include its dot.
bool IsSvgExtension(const QString& extension) {
    return extension.compare(".svg", Qt::CaseInsensitive) == 0;
}

bool IsRasterExtension(const QString& extension) {
    const QString lowered = extension.toLower();
    return lowered == ".png" || lowered == ".jpg" || lowered == ".jpeg" || lowered == ".webp";
}

// Judges the text alone and refuses both slash styles on every platform, so joining the name to a
// folder cannot lead into another one.
bool IsNameInFolder(const QString& name) {
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\\') &&
           !QDir::isAbsolutePath(name);
}

bool LowerNameLess(const QString& a, const QString& b) {
    return a.toLower() < b.toLower();
}

// The view carries an explicit length, so zero bytes inside the data are written too.
qv::Result<void> WriteFileAtomically(const qv::Path& library, const qv::Path& path, const QByteArray& bytes) {
    return qv::File::WriteAllTextAtomicallyWithin(library, path,
                                                  std::string_view(bytes.constData(), size_t(bytes.size())));
}

qv::Result<void> WriteFileAtomically(const qv::Path& library, const qv::Path& path,
                                     const std::vector<uint8_t>& bytes) {
    return qv::File::WriteAllTextAtomicallyWithin(
        library, path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace qv::designer::assets
