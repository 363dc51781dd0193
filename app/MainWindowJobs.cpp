// The generation and extraction jobs, the reference picture and the ratio
// decoder the jobs install.
#include <QCoreApplication>
#include <QFileDialog>

#include "app/ExtractionChecks.h"
#include "app/GenerationJobs.h"
#include "app/MainWindow.h"
#include "app/QtConvert.h"
#include "app/ShellInternal.h"
#include "app/library/AssetsPage.h"
#include "app/pages/DesignerPage.h"
#include "app/pages/PreviewCanvas.h"
#include "app/pages/ProviderPage.h"

namespace qv::designer {

// Bound to one width and height, so a change of ratio needs a new decoder rather than an update of
// the old one.
qv::ai::ImageDecoder RatioDecoder(float width, float height) {
    return RatioFrameDecoder(width, height);
}

// The busy test that RefuseWhileJobRuns, SetupEditWaitsForJob and ApplyPendingSetupEdits share;
// SaveSession asks the same runner through DeferWhileBusy.
bool MainWindow::IsJobRunning() const {
    return jobs.Busy();
}

// Takes one prompt through to a new variation. Once the job has begun, each way out hands it a
// closing status through Finish. The prompt and attachment are cleared only on success, so a
// failed run can be repeated without typing again.
void MainWindow::OnGenerate() {
    if (RefuseWhileJobRuns("generate")) return;
    const QString prompt = designerPage->PromptText();
    if (prompt.isEmpty()) {
        SetStatus(kEnterPromptFirst);
        return;
    }
    PreviewCanvas* canvas = designerPage->Canvas();
    // The stop callback holds the bare canvas pointer, so the canvas has to outlive the job.
    auto job = jobs.Begin(
        JobKind::Generation, [canvas] { canvas->StopLoading(); },
        [this](const QString& text) { SetStatus(text); });
    if (!job) {
        SetStatus(jobs.BusyText());
        return;
    }

    // Read once, so the loading frame, the decoder and the request all work with the same ratio.
    const float width = designerPage->SelectedRatioW();
    const float height = designerPage->SelectedRatioH();
    canvas->StartLoading(width, height);
    SetStatus(kGenerating);
    // Paints the status and the loading state before the work starts; the
    // runner already refuses anything that would touch the session.
    QCoreApplication::processEvents();

    pipeline->imageDecoder = RatioDecoder(width, height);
    const QString model = designerPage->ModelId();
    auto reference = GenerationReference(model, designerPage->Attachment(), *session, variationImages);
    if (!reference.ok) {
        job->Finish(ToQt(reference.error.message));
        return;
    }
    const GenerationJobInput input =
        MakeGenerationInput(prompt, model, width, height, designerPage->QualityId(),
                            std::move(reference.value), designerPage->SelectedRatioPreset());
    // The lambda owns a copy of the input but reaches the session through this. The session must
    // therefore stay in place until Run returns, which is why opening, closing and creating
    // projects are refused meanwhile.
    auto generated = job->Run<uint32_t>(
        [this, input]() -> qv::Result<uint32_t> { return RunGeneration(*session, input); });
    job->EndLoading();
    if (!generated.ok) {
        const QString message = ToQt(generated.error.message);
        designerPage->AppendChat(kGenerationFailedChat + message);
        job->Finish(kGenerationFailedStatus + message);
        return;
    }

    hasGeneratedImage = true;
    // True also when SaveSession only put the write off until the job ends; a background write
    // that fails later sets the status itself.
    const bool saved = SaveSession();
    // The pictures come first, because both card lists below are built from variationImages.
    ReloadVariationImages();
    RebuildVariationList(true);
    RefreshAssets();
    RefreshDesigner();
    designerPage->ClearPrompt();
    designerPage->ClearAttachment();
    // A failed save has said what it could not write; that stays in view.
    job->Finish(saved ? GenerationDoneText(generated.value) : QString());
}

// A cancelled dialog or an unreadable picture leaves the present attachment as it was.
void MainWindow::OnAttachReference() {
    const QString path =
        QFileDialog::getOpenFileName(this, kAttachReferenceCaption, QString(), kAttachReferenceFilter);
    if (path.isEmpty()) return;
    auto picture = ReadReferencePicture(path);
    if (!picture.ok) {
        SetStatus(ToQt(picture.error.message));
        return;
    }
    designerPage->SetAttachment(picture.value.bytes, picture.value.name);
}

void MainWindow::OnExtractBackground(int row) {
    Extract(ExtractionKind::Background, row);
}

void MainWindow::OnExtractElements(int row) {
    Extract(ExtractionKind::Elements, row);
}

// The shared path of both extractions. Unlike OnGenerate it works on the pipeline directly and
// files its picture with the assets page, so no variation is added and no history is saved.
void MainWindow::Extract(ExtractionKind kind, int row) {
    if (RefuseWhileJobRuns("extract")) return;
    const auto setStatus = [this](const QString& text) { SetStatus(text); };
    ExtractionInputs inputs;
    inputs.providerConnected = providerPage->IsConnected();
    inputs.modelId = designerPage->ModelId();
    inputs.modelIsFixedSize = designerPage->IsNanoModel();
    inputs.qualityId = designerPage->QualityId();
    inputs.selectedWidth = designerPage->SelectedRatioW();
    inputs.selectedHeight = designerPage->SelectedRatioH();
    // A reference, so the check works on the member itself; each kind keeps its own time.
    std::chrono::nanoseconds& stamp =
        kind == ExtractionKind::Background ? lastBackgroundExtraction : lastElementsExtraction;
    // Checked before the job begins, so a refusal leaves the runner and the canvas untouched.
    ExtractionCheck check = CheckExtraction(kind, inputs, row, *session, variationImages, stamp);
    if (!check.accepted) {
        PresentRefusal(check.refusal, this, setStatus);
        return;
    }

    const ExtractionTexts& texts = TextsOf(kind);
    PreviewCanvas* canvas = designerPage->Canvas();
    auto job = jobs.Begin(
        JobKindOf(kind), [canvas] { canvas->StopLoading(); }, setStatus);
    if (!job) {
        SetStatus(jobs.BusyText());
        return;
    }

    // The size comes from the checked request, not from the selected ratio, and is read before the
    // request is moved away below.
    canvas->StartLoading(static_cast<float>(check.request.width), static_cast<float>(check.request.height));
    SetStatus(texts.working);
    QCoreApplication::processEvents();

    const qv::ai::GenerationRequest request = std::move(check.request);
    auto extracted =
        job->Run<qv::ai::PipelineResult>([this, request]() -> qv::Result<qv::ai::PipelineResult> {
            return RunExtraction(*pipeline, request);
        });
    job->EndLoading();
    if (!extracted.ok) {
        job->Finish(texts.failed + ToQt(extracted.error.message));
        return;
    }
    // Refers into extracted, which lives to the end of the method and so covers both filing and
    // showing.
    const std::vector<uint8_t>& bytes = extracted.value.png;
    // Unsaved, the page has said why; nothing is announced or shown.
    if (!FileExtractionResult(*assetsPage, kind, bytes)) {
        job->Finish(QString());
        return;
    }
    canvas->SetImage(bytes);
    job->Finish(texts.added);
}

} // namespace qv::designer
