#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <QString>

#include "app/VariationImages.h"

namespace qv::ai {
class GenerationSession;
}

namespace qv::designer {

// The progress labels of the history's steps while the loading dialog shows.
inline constexpr const char* kLoadingImagesLabel = "Loading generated images...";
inline constexpr const char* kBuildingThumbnailsLabel = "Building variation thumbnails...";
inline constexpr const char* kBuildingGalleryLabel = "Building asset gallery...";

// One slot of the designer page's variation strip, field for field the
// designer page's own card.
struct VariationStripCard {
    QString fileName;
    QString prompt;
    int row = -1;
    std::vector<uint8_t> image;
    float width = 0.0f;
    float height = 0.0f;
};

// One picture of the asset library's gallery of generated interfaces, field
// for field the assets page's own card.
struct VariationGalleryCard {
    QString label;
    std::vector<uint8_t> image;
};

// Newest first; each card's row is the variation's index in the session's
// oldest-first list. A variation without a decodable picture gets no card.
// The fallback size is the designer page's selected size.
std::vector<VariationStripCard> BuildStripCards(const qv::ai::GenerationSession& session,
                                                const VariationImages& images, std::string_view pluginName,
                                                float fallbackWidth, float fallbackHeight,
                                                const VariationImages::Progress& progress = {});

// Oldest first, labelled with the trimmed plug-in name, the id and the
// stored size when there is one.
std::vector<VariationGalleryCard> BuildGalleryCards(const qv::ai::GenerationSession& session,
                                                    const VariationImages& images,
                                                    std::string_view pluginName,
                                                    const VariationImages::Progress& progress = {});

// Whether some variation's picture decodes, oldest first.
bool AnyPictureDecodes(const qv::ai::GenerationSession& session, const VariationImages& images);

// The pages declare their own card types with the same fields in the same
// order; this copies the cards into them.
template <typename Card, typename Source>
std::vector<Card> AsPageCards(std::vector<Source>&& cards) {
    std::vector<Card> out;
    out.reserve(cards.size());
    for (Source& card : cards) {
        if constexpr (requires { card.fileName; }) {
            out.push_back(Card{std::move(card.fileName), std::move(card.prompt), card.row,
                               std::move(card.image), card.width, card.height});
        } else {
            out.push_back(Card{std::move(card.label), std::move(card.image)});
        }
    }
    return out;
}

} // namespace qv::designer
