#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

#include "ai/GenerationTypes.h"
#include "app/JobRunner.h"

class QWidget;

namespace qv::designer {
class AssetsPage;
}

namespace qv::ai {
class GenerationSession;
}

namespace qv::designer {

class VariationImages;

enum class ExtractionKind { Background = 0, Elements = 1 };

inline JobKind JobKindOf(ExtractionKind kind) {
    return kind == ExtractionKind::Background ? JobKind::BackgroundExtraction : JobKind::ElementsExtraction;
}

// The fixed texts of one kind of extraction.
struct ExtractionTexts {
    const char* instruction;
    bool transparent;
    const char* working;
    const char* added;
    const char* failed; // followed by the error's message
    const char* tooSoon;
    const char* fixedSizeMismatch;
};

const ExtractionTexts& TextsOf(ExtractionKind kind);

inline constexpr const char* kNotConnectedText =
    "Fal.ai key not connected - connect on the AI Provider page to extract";
inline constexpr const char* kNoImageToExtractText = "That variation has no image to extract from";
inline constexpr const char* kFixedSizePrefix = "google/nano-banana-3";
// Each kind of extraction may start at most once in this time.
inline constexpr std::chrono::nanoseconds kExtractionSpacing{8'000'000'000};

// What the window reads of its pages for an extraction request.
struct ExtractionInputs {
    bool providerConnected = false;
    QString modelId;
    bool modelIsFixedSize = false; // the designer page's IsNanoModel()
    QString qualityId;
    float selectedWidth = 0.0f;
    float selectedHeight = 0.0f;
};

// Why a request was refused, and how the user is told.
struct ExtractionRefusal {
    enum class Shown { Nothing, Status, MessageBox };
    Shown shown = Shown::Nothing;
    QString title; // message boxes only
    QString text;
};

// The checks of an extraction request in their order; the first that fails
// refuses it. The spacing check takes its time from the shell environment's
// monotonic clock and moves the kind's stamp (zero: none yet) when it
// passes, also when the image check after it then fails. On success the
// request carries the instruction, the model, the variation's picture as the
// reference and its size.
struct ExtractionCheck {
    bool accepted = false;
    ExtractionRefusal refusal;
    qv::ai::GenerationRequest request;
};

ExtractionCheck CheckExtraction(ExtractionKind kind, const ExtractionInputs& inputs, int row,
                                const qv::ai::GenerationSession& session, const VariationImages& images,
                                std::chrono::nanoseconds& stamp);

// Shows a refusal: a status text, or a modal information box over parent
// with one OK button, its text shown as plain text.
void PresentRefusal(const ExtractionRefusal& refusal, QWidget* parent,
                    const std::function<void(const QString& text)>& setStatus);

// Files an extraction result in the asset library as the kind's next
// numbered file, and only once it is saved reloads the galleries, which
// show it when the reload has run. False when it could not be saved; the
// page has then said why in its status message.
bool FileExtractionResult(AssetsPage& page, ExtractionKind kind, const std::vector<uint8_t>& bytes);

} // namespace qv::designer
