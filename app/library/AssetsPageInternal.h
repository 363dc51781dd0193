#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSizeF>
#include <QString>

#include "core/Path.h"
#include "core/Result.h"

class QBoxLayout;
class QHBoxLayout;
class QLayout;
class QPixmap;
class QWidget;

// Helpers that the assets page's source files share.
namespace qv::designer::assets {

inline constexpr int kCardsPerRow = 4;
inline constexpr int kThumbnailWidth = 260;
inline constexpr int kThumbnailHeight = 200;

// Lays count cards out in rows of four, the last row shorter, each row
// added to layout as it fills.
void AddCardRows(QBoxLayout* layout, int count, const std::function<QWidget*(int index)>& makeCard);
// Adds card to row, begun when null; a row of four goes into layout and row
// is null again. The caller adds a last, shorter row itself.
void AddToCardRows(QBoxLayout* layout, QHBoxLayout*& row, QWidget* card);

// Whether the done-th of total steps reports its progress: about a hundred
// reports in all, each of which runs the event loop and lays out the page.
inline bool ReportsProgress(int done, int total) {
    const int every = (total + 99) / 100;
    return done == total || done % every == 0;
}

// The picture as a card shows it: scaled down, never up, to fit the
// thumbnail box.
QPixmap Thumbnail(QImage image);

// Takes every item out of the layout, emptying nested layouts first; widgets
// go at the next return to the event loop.
void ClearLayoutItems(QLayout* layout);

// A plus sign on transparency, drawn in normal for the Normal mode and in
// active for the Active mode, at twice size pixels a side.
QIcon MakePlusIcon(int size, const QColor& normal, const QColor& active);

// An SVG document's size: its view box, or its default size when a side of
// the view box is not positive. Empty when the document is not valid SVG.
QSizeF SvgSize(const QByteArray& document);

// ".svg" in any letter case.
bool IsSvgExtension(const QString& extension);
// ".png", ".jpg", ".jpeg" or ".webp" in any letter case.
bool IsRasterExtension(const QString& extension);
// A name that stays inside its folder when joined to it: not empty, not "."
// or "..", without a separator and not absolute. Frame names come from a
// sequence's manifest, which may have been written by anyone.
bool IsNameInFolder(const QString& name);
// Lower-cased names in UTF-16 code-unit order.
bool LowerNameLess(const QString& a, const QString& b);

// Writes a sibling file and renames it over path, so a failure leaves
// neither a partial file nor a changed old one; a link at path that leads
// out of the library is replaced, not followed.
qv::Result<void> WriteFileAtomically(const qv::Path& library, const qv::Path& path, const QByteArray& bytes);
qv::Result<void> WriteFileAtomically(const qv::Path& library, const qv::Path& path,
                                     const std::vector<uint8_t>& bytes);

} // namespace qv::designer::assets
