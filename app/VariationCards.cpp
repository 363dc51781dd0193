/*
 * Turns a session's variations into the cards of the designer page's strip and the asset library's
 * gallery. Both builders walk the variations, report progress, ask VariationImages for the bytes
 * and for whether they decode, and leave out a variation whose picture does not. The strip runs
 * from the newest and settles a size for each card, while the gallery runs from the oldest and
 * puts the size in the label. The cards hold copies of the bytes, so they stay valid when the
 * picture cache changes.
 */
#include "app/VariationCards.h"

#include "ai/GenerationSession.h"
#include "app/PictureCache.h"
#include "app/QtConvert.h"

namespace qv::designer {

namespace {

// Zero or a negative number on either side rejects the pair, and so does a NaN, which compares
// false.
bool BothPositive(float width, float height) {
    return width > 0 && height > 0;
}

} // namespace

std::vector<VariationStripCard> BuildStripCards(const qv::ai::GenerationSession& session,
                                                const VariationImages& images, std::string_view pluginName,
                                                float fallbackWidth, float fallbackHeight,
                                                const VariationImages::Progress& progress) {
    const qv::String stem = VariationImages::FileStem(pluginName);
    const auto& variations = session.Variations();
    const int count = static_cast<int>(variations.size());
    std::vector<VariationStripCard> cards;
    // Two counters run against each other: with three variations the rows are 2, 1, 0 while the
    // progress goes 1, 2, 3.
    for (int row = count - 1, k = 1; row >= 0; --row, ++k) {
        // Reported before the picture is looked at, so skipped variations count and the progress
        // still reaches the total.
        if (progress) progress(k, count);
        const qv::ai::Variation& variation = variations[static_cast<size_t>(row)];
        const std::vector<uint8_t>& bytes = images.Image(session, variation.id);
        const PictureCache::Facts facts = images.Facts(session, variation.id);
        if (!facts.decodes) continue;
        const int decodedWidth = facts.width;
        const int decodedHeight = facts.height;

        float width = static_cast<float>(variation.width);
        float height = static_cast<float>(variation.height);
        // Each fallback replaces both numbers, so a width never pairs with a height from another
        // source. A stored 800 x 0 with a decoded picture of 1024 x 512 gives 1024 x 512.
        if (!BothPositive(width, height)) {
            width = static_cast<float>(decodedWidth);
            height = static_cast<float>(decodedHeight);
        }
        if (!BothPositive(width, height)) {
            width = variation.tree.root.w;
            height = variation.tree.root.h;
        }
        if (!BothPositive(width, height)) {
            width = fallbackWidth;
            height = fallbackHeight;
        }
        VariationStripCard card;
        card.fileName =
            ToQt(VariationImages::FileName(stem, variation.id, VariationImages::Extension(bytes)));
        card.prompt = ToQt(variation.prompt);
        // The index in the session, not the place in the strip. If the middle one of three
        // pictures does not decode, the cards carry rows 2 and 0.
        card.row = row;
        card.image = bytes;
        card.width = width;
        card.height = height;
        cards.push_back(std::move(card));
    }
    return cards;
}

std::vector<VariationGalleryCard> BuildGalleryCards(const qv::ai::GenerationSession& session,
                                                    const VariationImages& images,
                                                    std::string_view pluginName,
                                                    const VariationImages::Progress& progress) {
    // The label keeps the name as typed, unlike the file names: "My Synth" stays so here and
    // becomes "My_Synth" in FileStem.
    QString name = ToQt(std::string(pluginName)).trimmed();
    if (name.isEmpty()) name = QStringLiteral("Untitled");
    const auto& variations = session.Variations();
    const int count = static_cast<int>(variations.size());
    std::vector<VariationGalleryCard> cards;
    for (int i = 0; i < count; ++i) {
        if (progress) progress(i + 1, count);
        const qv::ai::Variation& variation = variations[static_cast<size_t>(i)];
        const std::vector<uint8_t>& bytes = images.Image(session, variation.id);
        if (!images.Facts(session, variation.id).decodes) continue;
        VariationGalleryCard card;
        // Both values go in with one call, so a "%2" inside the plug-in name is not taken for a
        // placeholder.
        card.label = QStringLiteral("%1-%2").arg(name, QString::number(variation.id));
        if (variation.width > 0 && variation.height > 0)
            card.label += QStringLiteral("  (%1 x %2)").arg(variation.width).arg(variation.height);
        card.image = bytes;
        cards.push_back(std::move(card));
    }
    return cards;
}

// Stops at the first picture that decodes; a session without variations gives false.
bool AnyPictureDecodes(const qv::ai::GenerationSession& session, const VariationImages& images) {
    for (const qv::ai::Variation& variation : session.Variations()) {
        if (images.Facts(session, variation.id).decodes) return true;
    }
    return false;
}

} // namespace qv::designer
