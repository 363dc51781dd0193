#pragma once

#include <QWidget>

#include "project/DesignerViewModel.h"

namespace qv::designer {

// One node of a designed panel as a 72 × 72 tile: a dark square with a
// simple drawing of the node's kind in the node's colours.
class AssetThumbnail : public QWidget {
    Q_OBJECT
public:
    AssetThumbnail(const ViewItem& item, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ViewItem item;
};

} // namespace qv::designer
