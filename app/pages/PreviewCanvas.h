#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "project/DesignerViewModel.h"

class QPainter;

namespace qv::designer {

// The designer's large preview: the loading mosaic while a job runs, else the
// picture, else a concept box of the next output size, else a view model.
class PreviewCanvas : public QWidget {
    Q_OBJECT

public:
    explicit PreviewCanvas(QWidget* parent);

    void StartLoading(float w, float h);
    void StopLoading();
    // False, and nothing changed, when the bytes are not empty and do not decode.
    bool SetImage(const std::vector<uint8_t>& bytes);
    void SetAspectConcept(float w, float h);
    void ClearConcept();
    void SetViewModel(const DesignerViewModel& model);

    bool IsLoading() const { return loading; }
    bool IsShowingImage() const { return imageShown && !image.isNull(); }
    // The size of the copy of the picture kept for painting.
    QSize KeptImageSize() const { return image.size(); }
    bool IsShowingConcept() const { return conceptShown; }
    const QString& ConceptLabel() const { return conceptLabel; }

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void onAnimTick();

private:
    void PaintMosaic(QPainter& painter);
    void PaintImage(QPainter& painter);
    void PaintConcept(QPainter& painter);
    void PaintViewModel(QPainter& painter);

    std::vector<ViewItem> viewItems;
    float panelWidth = 0.0f;
    float panelHeight = 0.0f;
    bool conceptShown = false;
    float conceptWidth = 3.0f;
    float conceptHeight = 2.0f;
    QString conceptLabel;
    bool imageShown = false;
    QImage image;
    bool loading = false;
    float loadingWidth = 3.0f;
    float loadingHeight = 2.0f;
    double animPhase = 0.0;
    QTimer* animTimer = nullptr;
};

} // namespace qv::designer
