/*
 * Gathers what generation and extraction jobs need and provides their bodies. GenerationReference
 * chooses the picture, MakeGenerationInput packs it with the page's values, and RunGeneration
 * hands that pack to the session. Failures come back as Result errors for the caller to show.
 */
#include "app/GenerationJobs.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include "ai/GenerationSession.h"
#include "app/FrameAspect.h"
#include "app/QtConvert.h"
#include "app/VariationImages.h"

namespace qv::designer {

namespace {

constexpr int kFrameWidth = 360;

} // namespace

// The aspect is computed once and captured by value, so the decoder does not depend on later
// changes to the page. A 3 x 2 size gives 240 rows; 1 x 1e9 is capped at a tallness of 100 and
// gives 36000.
qv::ai::ImageDecoder RatioFrameDecoder(float width, float height) {
    const float tallness = FrameTallness(width, height);
    return [tallness](const std::vector<uint8_t>&) -> qv::Result<qv::gfx::Image> {
        const float rows = tallness * kFrameWidth;
        qv::gfx::Image frame;
        frame.width = kFrameWidth;
        // A very wide size truncates to no rows, as 1000 x 1 does with 0.36, so at least one is
        // kept.
        frame.height = std::max(1, static_cast<int>(rows));
        frame.pixels.assign(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height), 0u);
        return frame;
    };
}

qv::Result<std::vector<uint8_t>> GenerationReference(const QString& modelId,
                                                     const std::vector<uint8_t>& attachment,
                                                     const qv::ai::GenerationSession& session,
                                                     const VariationImages& images) {
    // An attachment is used whatever the model, even one that is not an edit model.
    if (!attachment.empty()) return attachment;
    if (!modelId.contains(QStringLiteral("/edit"))) return std::vector<uint8_t>{};
    const qv::ai::Variation* source = session.Selected();
    // The last variation stands in only when none is selected. A selected one without a picture
    // leads to the error, not to another variation's picture.
    if (source == nullptr && !session.Variations().empty()) source = &session.Variations().back();
    if (source != nullptr) {
        const std::vector<uint8_t>& bytes = images.Image(session, source->id);
        if (!bytes.empty()) return bytes;
    }
    return qv::Error{kEditModelNeedsImage, 0};
}

GenerationJobInput MakeGenerationInput(const QString& prompt, const QString& modelId, float width,
                                       float height, const QString& quality, std::vector<uint8_t> reference,
                                       int ratioPreset) {
    GenerationJobInput input;
    input.prompt = ToQv(prompt);
    input.model = ToQv(modelId);
    input.width = TruncatedSide(width);
    input.height = TruncatedSide(height);
    input.quality = ToQv(quality);
    input.reference = std::move(reference);
    input.ratioPreset = ratioPreset;
    return input;
}

int TruncatedSide(float side) {
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    // Negated so that a NaN, which fails both comparisons, also gives 0. Converting a float
    // outside the int range would be undefined behaviour. Within it, 1023.9 becomes 1023.
    if (!(side > -kLimit && side < kLimit)) return 0;
    return static_cast<int>(side);
}

qv::Result<uint32_t> RunGeneration(qv::ai::GenerationSession& session, const GenerationJobInput& input) {
    return session.Generate(input.prompt, input.model, input.width, input.height, input.quality,
                            input.reference, input.ratioPreset);
}

QString GenerationDoneText(uint32_t id) {
    return QStringLiteral("Variation #%1 generated").arg(id);
}

qv::Result<ReferencePicture> ReadReferencePicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return qv::Error{"Could not read the selected image", 0};
    ReferencePicture picture;
    picture.bytes = ToBytes(file.readAll());
    file.close();
    if (picture.bytes.empty()) return qv::Error{"The selected image is empty", 0};
    int width = 0;
    int height = 0;
    // The size itself is not used; reading it is the test that the bytes are a picture.
    if (!VariationImages::PictureSize(picture.bytes, width, height))
        return qv::Error{"The selected image cannot be read as a picture", 0};
    picture.name = QFileInfo(path).fileName();
    return picture;
}

qv::Result<qv::ai::PipelineResult> RunExtraction(qv::ai::AiPipeline& pipeline,
                                                 const qv::ai::GenerationRequest& request) {
    return pipeline.GenerateUi(request);
}

} // namespace qv::designer
