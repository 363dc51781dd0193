/*
 * Decides whether an extraction may start, builds its generation request, tells the user about a
 * refusal and files the finished picture. CheckExtraction returns one ExtractionCheck: either a
 * refusal, which PresentRefusal can show, or an accepted request ready for the pipeline. The table
 * of texts, indexed by kind, supplies the instruction, the transparency flag and the wording of
 * messages, so both kinds run through the same code. The caller keeps the time stamp of the last
 * start and passes it in by reference. FileExtractionResult comes last, once a picture has been
 * produced.
 */
#include "app/ExtractionChecks.h"

#include <QMessageBox>

#include "ai/GenerationSession.h"
#include "app/GenerationJobs.h"
#include "app/QtConvert.h"
#include "app/ShellEnvironment.h"
#include "app/VariationImages.h"
#include "app/library/AssetsPage.h"

namespace qv::designer {

namespace {

// The counterpart of kElementsInstruction: what one keeps of the panel, the other removes, so that
// the two pictures can be laid over each other. Printed scales belong to this layer and value arcs
// to the other, while text and numbers are dropped from both. A change to what one layer keeps
// therefore needs the matching change in the other.
constexpr const char* kBackgroundInstruction =
    "Recreate this exact plugin panel as a clean, empty background plate. Keep the panel itself exactly "
    "as it is - every fixed shape, plate, bar, frame, section, recess, slot, track and printed marking "
    "stays in the same place, size and style, only emptied of content. Remove only the interactive "
    "controls and everything that shows their current state: all knobs, dials, faders, sliders, buttons, "
    "switches and toggles, their caps and pointers, all value/indicator arcs (the single colored segment "
    "around a knob showing its current setting - remove it completely, leaving plain panel with no arc, "
    "outline or ring), all LED and meter level fills, all displayed values, and all dynamic graphics such "
    "as EQ curves, waveforms and spectrum displays. Remove all text, numbers, labels, titles, logos and "
    "icons wherever they appear, including inside bars and displays - but keep the underlying empty "
    "plates, bars and display recesses themselves. Printed static scales that are part of the panel "
    "(meter tick scales, slider slot tracks, and printed knob scales - a complete evenly spaced ring/arc "
    "of identical dots, dashes or ticks, or a thin printed arc line with a fixed tick, drawn flat on the "
    "panel) stay exactly as they are; remove only their numbers. Do not invent, complete or add any dots, "
    "dashes, tick rings, scales or outlines around controls that do not already have a printed scale in "
    "the original. Do not flatten, merge or redesign panel areas, and do not leave ghost outlines of "
    "removed controls. Preserve the exact layout, colors, gradients, textures and dimensions of the "
    "original panel.";

constexpr const char* kElementsInstruction =
    "Cut out only the functional UI elements from this plugin panel and place them on a fully transparent "
    "background (true alpha channel - not white, black, checkerboard or any painted background). Keep "
    "every element exactly as it is, in the same position, size, orientation and appearance as in the "
    "original - do not move, resize, rotate, redraw or reinterpret anything - so this layer aligns "
    "pixel-perfectly over the original panel. Keep only the interactive controls and everything that "
    "shows their current state: all knobs and dials with their caps, pointers and colored value/indicator "
    "arcs, all fader and slider handles, all buttons, switches and toggles, all lit LEDs and indicator "
    "lights, all meter faces, needles and level fills, and all dynamic display graphics such as EQ "
    "curves, waveforms and spectrum displays. Remove everything else completely: the entire panel "
    "background with all plates, bars, frames, sections, recesses, slots, tracks, printed scales, tick "
    "marks, screws, decorative lines and cast shadows. Remove all text, numbers, labels, titles, logos "
    "and icons wherever they appear, including printed scale numbers, displayed values and text on "
    "buttons. Do not add any new elements, markings or outlines, and do not leave ghost outlines of "
    "removed parts. Preserve each element's exact colors, shading and highlights. The result must contain "
    "only the functional elements, floating on transparency, in their original positions.";

// The rows stand in the order of the ExtractionKind values, because TextsOf uses the value as the
// index. The fields are filled by position, so a new field in ExtractionTexts has to be added at
// the same place in both rows. The failure texts end in a colon and a space because the error's
// message is joined on.
constexpr ExtractionTexts kTexts[] = {
    {kBackgroundInstruction, false, "Extracting background...", "Background added to Assets > UI Backgrounds",
     "Background extraction failed: ", "Please wait a few seconds before extracting another background",
     "This variation was generated with Nano Banana 3, which only produces fixed sizes. To extract a "
     "background "
     "at the exact same size, please select 'nano-banana-3 (edit)' in the Model Picker."},
    {kElementsInstruction, true, "Extracting UI elements...", "UI Elements added to Assets > UI Elements",
     "UI elements extraction failed: ",
     "Please wait a few seconds before extracting another set of UI elements",
     "This variation was generated with Nano Banana 3, which only produces fixed sizes. To extract its UI "
     "elements at the exact same size, please select 'nano-banana-3 (edit)' in the Model Picker."},
};

constexpr const char* kEditModelTitle = "Edit Model Required";
constexpr const char* kEditModelText = "Please Choose one of Edit Models in Model Picker";
constexpr const char* kMatchingModelTitle = "Matching Model Required";
constexpr const char* kNotFixedSizeText =
    "This variation was not generated with Nano Banana 3, so a Nano Banana model cannot reproduce its exact "
    "size. Please select a non-Nano edit model in the Model Picker.";
constexpr const char* kTransparentTitle = "Transparent Output Required";
constexpr const char* kTransparentText =
    "Extract UI Elements needs a model with transparent PNG output. Please select 'gpt-image-2 (edit)' or "
    "'nano-banana-3 (edit)' in the Model Picker.";
// Compared with the start of the model id, so a suffix such as "/edit" does not prevent a match.
constexpr const char* kTransparentPrefixes[] = {"openai/gpt-image-2", kFixedSizePrefix};
// Size presets from this id on are the fixed sizes of the fixed-size family.
constexpr int kFirstFixedSizePreset = 100;

// Leaves accepted at its default of false and the request unfilled, so a caller must look at
// accepted before using the request.
ExtractionCheck Refused(ExtractionRefusal::Shown shown, const QString& title, const QString& text) {
    ExtractionCheck check;
    check.refusal = ExtractionRefusal{shown, title, text};
    return check;
}

ExtractionCheck ByStatus(const char* text) {
    return Refused(ExtractionRefusal::Shown::Status, QString(), QString::fromUtf8(text));
}

ExtractionCheck ByMessageBox(const char* title, const char* text) {
    return Refused(ExtractionRefusal::Shown::MessageBox, QString::fromUtf8(title), QString::fromUtf8(text));
}

} // namespace

// The index is not range-checked: each enumerator must have its row in kTexts. The reference stays
// valid for the whole run, since the table is a constant with static lifetime.
const ExtractionTexts& TextsOf(ExtractionKind kind) {
    return kTexts[static_cast<int>(kind)];
}

// The checks on connection, model and row come before the spacing check, so a request refused for
// one of them does not use up the waiting time. The picture is fetched only after the spacing
// check.
ExtractionCheck CheckExtraction(ExtractionKind kind, const ExtractionInputs& inputs, int row,
                                const qv::ai::GenerationSession& session, const VariationImages& images,
                                std::chrono::nanoseconds& stamp) {
    const ExtractionTexts& texts = TextsOf(kind);
    if (!inputs.providerConnected) return ByStatus(kNotConnectedText);
    // Edit models are recognised by this part of their id; "openai/gpt-image-2" alone is refused.
    if (!inputs.modelId.contains(QStringLiteral("/edit")))
        return ByMessageBox(kEditModelTitle, kEditModelText);

    const auto& variations = session.Variations();
    // A row outside the list, which includes every row when the list is empty, is refused without
    // a message. Past this point the index can be used directly.
    if (row < 0 || static_cast<size_t>(row) >= variations.size())
        return Refused(ExtractionRefusal::Shown::Nothing, {}, {});
    const qv::ai::Variation& variation = variations[static_cast<size_t>(row)];

    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // Either sign is enough: a preset of 100 marks the variation as fixed-size whatever its model
    // id, while 99 leaves the decision to the id.
    const bool variationFixedSize =
        variation.model.rfind(kFixedSizePrefix, 0) == 0 || variation.ratioPreset >= kFirstFixedSizePreset;
    // A mismatch is refused in both directions, and the text follows the variation's side: a
    // fixed-size one gets its kind's own text, any other the shared one.
    if (variationFixedSize != inputs.modelIsFixedSize)
        return ByMessageBox(kMatchingModelTitle,
                            variationFixedSize ? texts.fixedSizeMismatch : kNotFixedSizeText);

    // Only the elements layer needs an alpha channel from the model, so a background request skips
    // this test.
    if (kind == ExtractionKind::Elements) {
        bool transparent = false;
        for (const char* prefix : kTransparentPrefixes)
            transparent = transparent || inputs.modelId.startsWith(QString::fromUtf8(prefix));
        if (!transparent) return ByMessageBox(kTransparentTitle, kTransparentText);
    }

    const std::chrono::nanoseconds now = ShellEnvironment::Current().MonotonicNow();
    // A zero stamp means no start yet and has to be tested apart, or a clock reading below eight
    // seconds would refuse the very first request. With a stamp at 100 s, a request at 107 s is
    // refused and one at 108 s passes. A refusal leaves the stamp alone, so repeated clicks do not
    // lengthen the wait.
    if (stamp.count() != 0 && now - stamp < kExtractionSpacing) return ByStatus(texts.tooSoon);
    stamp = now;

    const std::vector<uint8_t>& bytes = images.Image(session, variation.id);
    if (bytes.empty()) return ByStatus(kNoImageToExtractText);

    int width = 0;
    int height = 0;
    // The size is taken from the picture itself where it can be read, as the result has to line up
    // with it. Next comes the size stored with the variation, but only as a pair: a stored 1536 x
    // 0 is passed over and both sides come from the page's selection. Each fallback sets both
    // sides, so nothing from a failed read remains.
    if (!VariationImages::PictureSize(bytes, width, height)) {
        if (variation.width > 0 && variation.height > 0) {
            width = variation.width;
            height = variation.height;
        } else {
            width = TruncatedSide(inputs.selectedWidth);
            height = TruncatedSide(inputs.selectedHeight);
        }
    }

    ExtractionCheck check;
    check.accepted = true;
    check.request.prompt = texts.instruction;
    check.request.model = ToQv(inputs.modelId);
    check.request.reservedFlag = true;
    check.request.transparent = texts.transparent;
    check.request.referencePng = bytes;
    check.request.width = width;
    check.request.height = height;
    check.request.quality = ToQv(inputs.qualityId);
    return check;
}

// An empty setStatus is allowed; the status text is then dropped. For a message box the call
// returns only after the user has closed it.
void PresentRefusal(const ExtractionRefusal& refusal, QWidget* parent,
                    const std::function<void(const QString& text)>& setStatus) {
    switch (refusal.shown) {
    case ExtractionRefusal::Shown::Nothing:
        return;
    case ExtractionRefusal::Shown::Status:
        if (setStatus) setStatus(refusal.text);
        return;
    case ExtractionRefusal::Shown::MessageBox: {
        QMessageBox box(QMessageBox::Information, refusal.title, refusal.text, QMessageBox::Ok, parent);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return;
    }
    }
}

// Any kind other than Background is saved as elements, so a further kind would need its own branch
// here.
bool FileExtractionResult(AssetsPage& page, ExtractionKind kind, const std::vector<uint8_t>& bytes) {
    const bool saved = kind == ExtractionKind::Background ? page.SaveBackground(bytes) : page.SaveElements(bytes);
    if (saved) page.Reload();
    return saved;
}

} // namespace qv::designer
