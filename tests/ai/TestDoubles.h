#pragma once

// Stand-ins for the three replaceable stages of a generation, shared by the
// image-generation tests.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "ai/AiPipeline.h"
#include "ai/GenerationTypes.h"

namespace qv::ai::testing {

// Returns scripted bytes and model, or a scripted error; counts its calls and
// keeps the last request.
class CountingProvider : public IImageProvider {
  public:
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G'};
    qv::String model = "test-model";
    std::optional<qv::Error> error; // set: every call fails with it
    int calls = 0;
    GenerationRequest lastRequest;

    const char* Name() const override { return "counting"; }

    qv::Result<GenerationResult> Generate(const GenerationRequest& request) override {
        ++calls;
        lastRequest = request;
        if (error) return qv::Error{*error};
        return GenerationResult{png, model};
    }
};

// A decoder that ignores the bytes and returns a blank image of a scripted
// size, or a scripted error. Install with `pipeline.imageDecoder = decoder.Function();`.
class ScriptedDecoder {
  public:
    int32_t width = 360;
    int32_t height = 240;
    std::optional<qv::Error> error;
    int calls = 0;
    std::vector<uint8_t> lastBytes;

    ImageDecoder Function() {
        return [this](const std::vector<uint8_t>& bytes) -> qv::Result<qv::gfx::Image> {
            ++calls;
            lastBytes = bytes;
            if (error) return qv::Error{*error};
            qv::gfx::Image image;
            image.width = width;
            image.height = height;
            if (width > 0 && height > 0) image.pixels.resize(static_cast<size_t>(width) * height);
            return image;
        };
    }
};

// Returns a fixed tree (by default a root with one bound knob), or a scripted
// error; counts its calls and keeps the last hint and image size.
class FixedTreeDecomposer : public IUiDecomposer {
  public:
    qv::QvuTree tree = OneKnob();
    std::optional<qv::Error> error;
    int calls = 0;
    DecomposeHint lastHint;
    int32_t lastWidth = 0;
    int32_t lastHeight = 0;

    static qv::QvuTree OneKnob() {
        qv::QvuTree t;
        t.root.w = 360;
        t.root.h = 240;
        qv::QvuNode knob;
        knob.kind = qv::QvuNode::Knob;
        knob.w = 64;
        knob.h = 64;
        knob.parameterIndex = 0;
        t.root.children.push_back(knob);
        return t;
    }

    qv::Result<qv::QvuTree> Decompose(const qv::gfx::Image& image, const DecomposeHint& hint) override {
        ++calls;
        lastHint = hint;
        lastWidth = image.width;
        lastHeight = image.height;
        if (error) return qv::Error{*error};
        return qv::QvuTree{tree};
    }
};

} // namespace qv::ai::testing
