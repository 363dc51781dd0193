#pragma once

#include <QHBoxLayout>
#include <QScrollArea>
#include <QWidget>

namespace qv::designer {

// The horizontally scrolling row of variation slots under the preview. The
// designer page fills the row and handles clicks and hovering on the slots.
class VariationStrip : public QWidget {
    Q_OBJECT

public:
    explicit VariationStrip(QWidget* parent);

    QWidget* Content() const { return content; }
    QHBoxLayout* ContentLayout() const { return contentLayout; }
    QScrollArea* ScrollArea() const { return scrollArea; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content = nullptr;
    QHBoxLayout* contentLayout = nullptr;
    QScrollArea* scrollArea = nullptr;
    int maxWidth = 770;
};

} // namespace qv::designer
