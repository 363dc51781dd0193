// The generation and extraction jobs and the ratio decoder they install.
#include <algorithm>

#include "app/MainWindow.h"
#include "app/ShellInternal.h"

namespace qv::designer {

namespace {

constexpr int kFrameWidth = 360;
// A frame stands only for an aspect ratio; past 1:100 a taller one would only
// cost memory (a typed size of 1 x 1e9 would otherwise ask for gigabytes).
constexpr float kMaxFrameRows = kFrameWidth * 100.0f;

} // namespace

qv::ai::ImageDecoder RatioDecoder(float width, float height) {
    const float w = width > 0 ? width : 3.0f;
    const float h = height > 0 ? height : 2.0f;
    return [w, h](const std::vector<uint8_t>&) -> qv::Result<qv::gfx::Image> {
        const float quotient = std::min(h / w * kFrameWidth, kMaxFrameRows);
        const int rows = std::max(1, static_cast<int>(quotient));
        qv::gfx::Image frame;
        frame.width = kFrameWidth;
        frame.height = rows;
        frame.pixels.assign(static_cast<size_t>(kFrameWidth) * rows, 0u);
        return frame;
    };
}

bool MainWindow::IsJobRunning() const { return false; }

bool MainWindow::RefuseWhileJobRuns() { return false; }

// The project lifecycle's: setup edits made while a job ran.
void MainWindow::ApplyPendingSetupEdits() {}

void MainWindow::OnGenerate() { ReportNotAvailable("Generate"); }

void MainWindow::OnAttachReference() { ReportNotAvailable("Attaching a reference image"); }

void MainWindow::OnExtractBackground(int) { ReportNotAvailable("Extract Background"); }

void MainWindow::OnExtractElements(int) { ReportNotAvailable("Extract Ui Elements"); }

} // namespace qv::designer
