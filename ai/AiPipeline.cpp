/*
 * Turns one prompt into a UI tree by running three steps in a fixed order: the provider makes the
 * picture bytes, the decoder turns them into an image, and the decomposer derives a tree from that
 * image. Each step's result is checked before the next step runs, and the first failure ends the
 * run with its error. The picture and the model name travel on beside the tree.
 */
#include "ai/AiPipeline.h"

#include <unordered_set>
#include <utility>

namespace qv::ai {

qv::Result<qv::gfx::Image> DecodeImageBytes(const std::vector<uint8_t>& bytes) {
    qv::gfx::Image image;
    if (!qv::gfx::Image::DecodePng(bytes.data(), bytes.size(), image)) {
        return qv::Error{"failed to decode PNG", 0};
    }
    return image;
}

AiPipeline::AiPipeline(IImageProvider& provider, IUiDecomposer& decomposer, DecomposeHint hint)
    : provider(provider), decomposer(decomposer), hint(hint), imageDecoder(DecodeImageBytes) {}

qv::Result<PipelineResult> AiPipeline::GenerateUi(const GenerationRequest& request) {
    if (request.prompt.empty()) return qv::Error{"cannot generate UI from an empty prompt", 0};

    auto generated = provider.Generate(request);
    if (!generated.ok) return std::move(generated.error);
    if (generated.value.png.empty()) return qv::Error{"provider returned no image data", 0};

    auto decoded = imageDecoder(generated.value.png);
    if (!decoded.ok) return std::move(decoded.error);
    if (decoded.value.width < 1 || decoded.value.height < 1) return qv::Error{"decoded image is invalid", 0};

    auto decomposed = decomposer.Decompose(decoded.value, hint);
    if (!decomposed.ok) return std::move(decomposed.error);
    if (decomposed.value.CountNodes() < 2) return qv::Error{"decomposer produced an empty UI", 0};

    // Only the root's direct children are checked: bindings in deeper
    // subtrees may legitimately repeat an index.
    std::unordered_set<int32_t> seen;
    for (const qv::QvuNode& child : decomposed.value.root.children) {
        // A negative index is not compared, so it may repeat: children with -1, -1, 0 pass, while
        // 0, 1, 1 fail at the third.
        if (child.parameterIndex < 0) continue;
        if (!seen.insert(child.parameterIndex).second) {
            return qv::Error{"duplicate parameter binding in QVUIS", 0};
        }
    }

    PipelineResult result;
    result.tree = std::move(decomposed.value);
    result.model = generated.value.model;
    // Moved only now, because the decoder reads these bytes above.
    result.png = std::move(generated.value.png);
    return result;
}

} // namespace qv::ai
