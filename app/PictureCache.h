#pragma once

#include <cstdint>
#include <list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QImage>
#include <QSize>

namespace qv::designer {

// Decodes each picture once and keeps what the views take from it: whether
// it decodes, its size, and its thumbnails. Entries are keyed by the bytes
// themselves, so every view that shows the same picture shares one decode,
// and a changed file is a new entry. Thumbnails are kept up to a budget,
// the oldest dropped first. GUI thread only.
class PictureCache {
public:
    struct Facts {
        bool decodes = false;
        int width = 0;
        int height = 0;
    };

    // Counts the full decodes made and the pictures' bytes looked up, so
    // that tests and benchmarks can see how often a picture was decoded or
    // hashed.
    struct Counters {
        uint64_t decodes = 0;
        uint64_t lookups = 0;
    };

    explicit PictureCache(size_t thumbnailBudgetBytes = kDefaultBudget);

    // The one cache the views of the window share.
    static PictureCache& Shared();

    Facts FactsOf(const std::vector<uint8_t>& bytes);

    // The picture scaled to fit box, keeping its aspect ratio, with smooth
    // filtering; a smaller picture is enlarged only when enlarge is true.
    // Null when the picture does not decode.
    QImage Thumbnail(const std::vector<uint8_t>& bytes, QSize box, bool enlarge);

    // The thumbnail Thumbnail() makes of a decoded picture; any thread.
    static QImage Fit(const QImage& picture, QSize box, bool enlarge);
    // Takes up a decode made on another thread, so that the views share it;
    // it counts as one of the decodes made.
    void Adopt(const std::vector<uint8_t>& bytes, Facts facts, QSize box, bool enlarge, const QImage& thumbnail);

    const Counters& Count() const { return counters; }
    void Clear();

private:
    // Room for the thumbnails of a library of several thousand pictures.
    static constexpr size_t kDefaultBudget = size_t{1} << 30;

    struct Key {
        size_t size = 0;
        size_t hash = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return key.hash ^ (key.size * 0x9E3779B97F4A7C15ull); }
    };
    struct Fitted {
        QSize box;
        bool enlarge = false;
        QImage image;
    };
    struct Entry {
        Facts facts;
        std::vector<Fitted> thumbnails;
        std::list<Key>::iterator age;
    };

    Key KeyOf(const std::vector<uint8_t>& bytes);
    Entry& Decode(const Key& key, const std::vector<uint8_t>& bytes, const Fitted* wanted);
    // The entry of `key`, made when missing, as the newest.
    Entry& Place(const Key& key);
    static const QImage* Find(const Entry& entry, QSize box, bool enlarge);
    void Keep(Entry& entry, Fitted fitted);
    void Touch(Entry& entry);
    void Trim();

    size_t budget;
    size_t thumbnailBytes = 0;
    std::unordered_map<Key, Entry, KeyHash> entries;
    std::list<Key> ages; // oldest first
    Counters counters;
};

} // namespace qv::designer
