#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "ai/AiPipeline.h"
#include "ai/GenerationTypes.h"
#include "core/Result.h"
#include "core/String.h"

namespace qv::ai {
class GenerationSession;
}

namespace qv::designer {

class VariationImages;

inline constexpr const char* kEnterPromptFirst = "Enter a prompt first";
inline constexpr const char* kGenerating = "Generating...";
inline constexpr const char* kEditModelNeedsImage = "Generate an image first before using the edit model";
inline constexpr const char* kGenerationFailedChat = "? Generation failed: ";
inline constexpr const char* kGenerationFailedStatus = "Generation failed: ";
inline constexpr const char* kAttachReferenceCaption = "Attach Plugin UI Reference";
inline constexpr const char* kAttachReferenceFilter = "Images (*.png *.jpg *.jpeg *.webp *.bmp)";

// The pipeline's decoder for every generation: it never reads the bytes and
// hands the decomposer a blank frame 360 pixels wide with the chosen aspect
// ratio (3:2 for a side that is not positive), so every tree is 360 wide.
qv::ai::ImageDecoder RatioFrameDecoder(float width, float height);

// What a generation job takes with it, copied on the GUI thread.
struct GenerationJobInput {
    qv::String prompt;
    qv::String model;
    int width = 0;
    int height = 0;
    qv::String quality;
    std::vector<uint8_t> reference;
    int ratioPreset = -1;
};

// The reference picture of a generation: the attachment when there is one;
// for an edit model without one, the picture of the selected variation, or
// of the last one when none is selected. An edit model with neither fails
// with kEditModelNeedsImage.
qv::Result<std::vector<uint8_t>> GenerationReference(const QString& modelId,
                                                     const std::vector<uint8_t>& attachment,
                                                     const qv::ai::GenerationSession& session,
                                                     const VariationImages& images);

GenerationJobInput MakeGenerationInput(const QString& prompt, const QString& modelId, float width,
                                       float height, const QString& quality, std::vector<uint8_t> reference,
                                       int ratioPreset);

// The body of a generation job: one call of the session.
qv::Result<uint32_t> RunGeneration(qv::ai::GenerationSession& session, const GenerationJobInput& input);

// The status that ends a successful generation; saving the history shows
// its own text afterwards when something could not be written.
QString GenerationDoneText(uint32_t id);

// A page's size in whole pixels, truncated toward zero; 0 for a value that
// does not fit an int.
int TruncatedSide(float side);

// A reference picture chosen from a file, and its name without the folder.
struct ReferencePicture {
    std::vector<uint8_t> bytes;
    QString name;
};

// Reads a chosen reference file. It must decode within the core decoder's
// limits, so a damaged or oversized file is refused here rather than sent
// to the provider or shown.
qv::Result<ReferencePicture> ReadReferencePicture(const QString& path);

// The body of an extraction job: one call of the pipeline.
qv::Result<qv::ai::PipelineResult> RunExtraction(qv::ai::AiPipeline& pipeline,
                                                 const qv::ai::GenerationRequest& request);

} // namespace qv::designer
