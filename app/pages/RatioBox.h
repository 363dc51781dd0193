#pragma once

#include <QPushButton>
#include <QSize>
#include <QString>

namespace qv::designer {

// A size preset as a checkable button drawn as a box of the preset's aspect.
class RatioBox : public QPushButton {
    Q_OBJECT

public:
    RatioBox(const QString& label, float width, float height, QWidget* parent);

    QSize sizeHint() const override;
    // The proportional box: at most 86 wide and 160 high.
    QSize BoxSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString label;
    float ratioWidth;
    float ratioHeight;
};

} // namespace qv::designer
