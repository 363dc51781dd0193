#pragma once

#include <vector>

#include <QDialog>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "app/library/SliceCanvas.h"
#include "core/Path.h"

class QListWidget;
class QPushButton;

namespace qv::designer {

// Reviews the boxes and pivots of a slice manifest over its element sheet,
// saves them back into the manifest, re-runs the slicing tool on them and
// hands the result over for the import into the design.
class SliceReviewDialog : public QDialog {
    Q_OBJECT

public:
    SliceReviewDialog(const qv::Path& manifestPath, const qv::Path& imagePath, const qv::Path& outDir,
                      QWidget* parent = nullptr);
    ~SliceReviewDialog() override;

    // The slicing tool to run. Unset, it is the tool's platform file name in
    // the designer's own folder.
    void SetSliceToolPath(const qv::Path& path);

signals:
    void statusMessage(const QString& text);
    void importRequested(const QString& manifestPath, const QString& reportPath);

private:
    void LoadManifest();
    // Reports its own failures; also gives the file that the tool will cut
    // each control into.
    bool SaveManifest(QStringList* cutFiles);
    void Reslice();
    void SyncListSelection();
    void FinishSlicing(const QString& status);
    qv::Path SliceToolPath() const;

    qv::Path manifestPath;
    qv::Path imagePath;
    qv::Path outDir;
    std::vector<SliceControl> controls;
    int selected = -1;
    SliceCanvas* canvas = nullptr;
    QListWidget* list = nullptr;
    QPushButton* resliceButton = nullptr;
    QPushButton* importButton = nullptr;
    // The run in progress, if any; one at a time so two runs never write
    // the output folder together.
    QProcess* slicer = nullptr;
    qv::Path toolPath;
};

} // namespace qv::designer
