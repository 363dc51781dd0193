/*
 * Answers questions about pictures from memory and decodes only when it must. A lookup hashes the
 * bytes to a key and searches entries; a miss goes through Decode, which places the entry, stores
 * its facts and keeps a thumbnail if one was wanted. The list ages orders the same keys by last
 * use, and each entry holds the iterator of its own node, so the map and the list have to change
 * together. Trimming takes thumbnails only: entries and their facts stay until Clear.
 */
#include "app/PictureCache.h"

#include <functional>

#include "app/PictureDecoder.h"

namespace qv::designer {

namespace {

size_t CostOf(const QImage& image) { return static_cast<size_t>(image.sizeInBytes()); }

} // namespace

QImage PictureCache::Fit(const QImage& picture, QSize box, bool enlarge) {
    if (!enlarge && picture.width() <= box.width() && picture.height() <= box.height()) return picture;
    // A 400x300 picture in a 100x100 box becomes 100x75.
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void PictureCache::Adopt(const std::vector<uint8_t>& bytes, Facts facts, QSize box, bool enlarge,
                         const QImage& thumbnail) {
    if (bytes.empty() || box.isEmpty()) return;
    ++counters.decodes;
    Entry& entry = Place(KeyOf(bytes));
    entry.facts = facts;
    // An equal thumbnail already held is left alone, so its bytes are not counted twice.
    if (!facts.decodes || thumbnail.isNull() || Find(entry, box, enlarge)) return;
    Keep(entry, {box, enlarge, thumbnail});
}

PictureCache::PictureCache(size_t thumbnailBudgetBytes) : budget(thumbnailBudgetBytes) {}

PictureCache& PictureCache::Shared() {
    static PictureCache cache;
    return cache;
}

PictureCache::Key PictureCache::KeyOf(const std::vector<uint8_t>& bytes) {
    // Each call hashes the whole buffer, so the key is made once per request and passed on to
    // Decode.
    ++counters.lookups;
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return Key{bytes.size(), std::hash<std::string_view>()(view)};
}

PictureCache::Facts PictureCache::FactsOf(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return {};
    const Key key = KeyOf(bytes);
    if (auto it = entries.find(key); it != entries.end()) {
        Touch(it->second);
        // Pictures that failed to decode have an entry too, so they are answered here without
        // another attempt.
        return it->second.facts;
    }
    return Decode(key, bytes, nullptr).facts;
}

QImage PictureCache::Thumbnail(const std::vector<uint8_t>& bytes, QSize box, bool enlarge) {
    if (bytes.empty() || box.isEmpty()) return {};
    const Key key = KeyOf(bytes);
    if (auto it = entries.find(key); it != entries.end()) {
        Entry& entry = it->second;
        Touch(entry);
        if (!entry.facts.decodes) return {};
        if (const QImage* image = Find(entry, box, enlarge)) return *image;
    }
    // Reached for an unknown picture, but also for a known one whose thumbnail for this box was
    // never made or has been trimmed. The full picture is not kept, so it is decoded again.
    const Fitted wanted{box, enlarge, {}};
    const QImage* image = Find(Decode(key, bytes, &wanted), box, enlarge);
    return image ? *image : QImage();
}

PictureCache::Entry& PictureCache::Decode(const Key& key, const std::vector<uint8_t>& bytes, const Fitted* wanted) {
    ++counters.decodes;
    const QImage picture = DecodePicture(bytes);
    Entry& entry = Place(key);
    entry.facts = picture.isNull() ? Facts{} : Facts{true, picture.width(), picture.height()};
    if (wanted && !picture.isNull())
        Keep(entry, {wanted->box, wanted->enlarge, Fit(picture, wanted->box, wanted->enlarge)});
    return entry;
}

PictureCache::Entry& PictureCache::Place(const Key& key) {
    // References into an unordered_map survive rehashing, so the returned entry stays valid while
    // others are added.
    auto [it, added] = entries.try_emplace(key);
    Entry& entry = it->second;
    if (added) {
        ages.push_back(key);
        entry.age = std::prev(ages.end());
    } else {
        Touch(entry);
    }
    return entry;
}

const QImage* PictureCache::Find(const Entry& entry, QSize box, bool enlarge) {
    for (const Fitted& fitted : entry.thumbnails)
        if (fitted.box == box && fitted.enlarge == enlarge) return &fitted.image;
    return nullptr;
}

// The entry is the newest, so Trim leaves it its thumbnails.
void PictureCache::Keep(Entry& entry, Fitted fitted) {
    thumbnailBytes += CostOf(fitted.image);
    entry.thumbnails.push_back(std::move(fitted));
    Trim();
}

// Splicing moves the node itself, so entry.age stays valid.
void PictureCache::Touch(Entry& entry) { ages.splice(ages.end(), ages, entry.age); }

// Drops the oldest thumbnails beyond the budget; the newest entry always
// keeps its own, whatever it costs.
void PictureCache::Trim() {
    // With a budget of 100 and entries costing 60, 30 and 40, oldest first, the total of 130 falls
    // to 70 after the first and the loop stops. The list must not be empty when over budget; Keep
    // meets this because its entry has been placed before.
    for (auto age = ages.begin(); thumbnailBytes > budget && std::next(age) != ages.end(); ++age) {
        Entry& entry = entries.find(*age)->second;
        for (const Fitted& fitted : entry.thumbnails) thumbnailBytes -= CostOf(fitted.image);
        entry.thumbnails.clear();
    }
}

// The counters run on; only the contents are dropped.
void PictureCache::Clear() {
    entries.clear();
    ages.clear();
    thumbnailBytes = 0;
}

} // namespace qv::designer
