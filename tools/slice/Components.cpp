#include "tools/slice/Components.h"

#include <algorithm>
#include <cmath>

namespace qv::slice {

std::vector<Comp> FindComponents(std::vector<uint8_t>& marks, int32_t width, int32_t height) {
    std::vector<Comp> comps;
    std::vector<int32_t> stack;
    const int32_t count = width * height;
    for (int32_t seed = 0; seed < count; ++seed) {
        if (!marks[seed]) continue;
        Comp c;
        c.minX = c.maxX = seed % width;
        c.minY = c.maxY = seed / width;
        // Integer sums are exact and faster; they convert to the same doubles.
        int64_t sumX = 0;
        int64_t sumY = 0;
        Fill4(
            seed, width, height, stack, [&](int32_t p) { return marks[p] != 0; }, [&](int32_t p) { marks[p] = 0; },
            [&](int32_t x, int32_t y) {
                c.minX = std::min(c.minX, x);
                c.maxX = std::max(c.maxX, x);
                c.minY = std::min(c.minY, y);
                c.maxY = std::max(c.maxY, y);
                sumX += x;
                sumY += y;
                ++c.pixels;
            });
        c.sumX = static_cast<double>(sumX);
        c.sumY = static_cast<double>(sumY);
        comps.push_back(c);
    }
    return comps;
}

namespace {

// Whether two boxes, each grown by d on every side, overlap or touch.
bool AreClose(const Comp& a, const Comp& b, int64_t d) {
    return int64_t{b.maxX} + d >= int64_t{a.minX} - d && int64_t{a.maxX} + d >= int64_t{b.minX} - d &&
           int64_t{b.maxY} + d >= int64_t{a.minY} - d && int64_t{a.maxY} + d >= int64_t{b.minY} - d;
}

void Absorb(Comp& a, const Comp& b) {
    a.minX = std::min(a.minX, b.minX);
    a.minY = std::min(a.minY, b.minY);
    a.maxX = std::max(a.maxX, b.maxX);
    a.maxY = std::max(a.maxY, b.maxY);
    a.pixels += b.pixels;
    a.sumX += b.sumX;
    a.sumY += b.sumY;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Inclusive ranges of grid cells; empty when x0 > x1 or y0 > y1.
struct CellRect {
    int64_t x0 = 0;
    int64_t y0 = 0;
    int64_t x1 = -1;
    int64_t y1 = -1;

    bool operator==(const CellRect&) const = default;
};

struct Span {
    int64_t lo;
    int64_t hi;
};

// The extent a box occupies in the grid. Boxes close at a negative d still
// overlap, so the box itself is enough there; a box grown inside out would
// reach across the grid and put every speck in thousands of cells.
Span Grown(int32_t min, int32_t max, int64_t d) {
    const int64_t g = std::max<int64_t>(d, 0);
    return {int64_t{min} - g, int64_t{max} + g};
}

// A uniform grid over the components' extent. The outer cells reach to
// infinity, so boxes grown past the extent still land in a cell.
class Grid {
public:
    Grid(int64_t originX, int64_t originY, int64_t cellSize, int64_t columns, int64_t rows)
        : originX_(originX), originY_(originY), size_(cellSize), columns_(columns), rows_(rows),
          cells_(static_cast<size_t>(columns * rows)) {}

    CellRect Cover(Span x, Span y) const {
        return {Index(x.lo, originX_, columns_), Index(y.lo, originY_, rows_), Index(x.hi, originX_, columns_),
                Index(y.hi, originY_, rows_)};
    }

    // The cells lying wholly inside the spans; the outer cells never do.
    CellRect Inside(Span x, Span y) const {
        return {std::max<int64_t>(1, -FloorDiv(originX_ - x.lo, size_)),
                std::max<int64_t>(1, -FloorDiv(originY_ - y.lo, size_)),
                std::min(columns_ - 2, FloorDiv(x.hi - originX_ + 1, size_) - 1),
                std::min(rows_ - 2, FloorDiv(y.hi - originY_ + 1, size_) - 1)};
    }

    std::vector<uint32_t>& Cell(int64_t x, int64_t y) { return cells_[static_cast<size_t>(y * columns_ + x)]; }

    template <typename Fn>
    void ForEachOutside(const CellRect& area, const CellRect& skip, Fn fn) {
        for (int64_t y = area.y0; y <= area.y1; ++y) {
            const bool rowSkipped = y >= skip.y0 && y <= skip.y1;
            for (int64_t x = area.x0; x <= area.x1; ++x) {
                if (rowSkipped && x >= skip.x0 && x <= skip.x1) {
                    x = skip.x1;
                    continue;
                }
                fn(Cell(x, y));
            }
        }
    }

private:
    int64_t Index(int64_t v, int64_t origin, int64_t count) const {
        if (v < origin) return 0;
        return std::min((v - origin) / size_, count - 1);
    }

    int64_t originX_;
    int64_t originY_;
    int64_t size_;
    int64_t columns_;
    int64_t rows_;
    std::vector<std::vector<uint32_t>> cells_;
};

struct Group {
    Comp comp;
    uint32_t first = 0;
    uint32_t stamp = 0;
    bool alive = true;
    CellRect registered;
};

} // namespace

void MergeReference(std::vector<Comp>& comps, int32_t mergeDist) {
    const int64_t d = mergeDist / 2;
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < comps.size() && !merged; ++i) {
            for (size_t j = i + 1; j < comps.size(); ++j) {
                if (!AreClose(comps[i], comps[j], d)) continue;
                Absorb(comps[i], comps[j]);
                comps.erase(comps.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
                break;
            }
        }
    }
}

// Closeness only grows as boxes grow, so every order of merging close pairs
// ends in the same partition. Each group is queried against the grid until it
// stops growing; after a growth only the cells that the previous box did not
// wholly cover can hold a newly close group. Absorbed groups stay in the
// cells until a scan meets them.
void MergeFast(std::vector<Comp>& comps, int32_t mergeDist) {
    if (comps.size() < 2) return;
    const int64_t d = mergeDist / 2;

    int64_t minX = comps[0].minX, minY = comps[0].minY, maxX = comps[0].maxX, maxY = comps[0].maxY;
    for (const Comp& c : comps) {
        minX = std::min<int64_t>(minX, c.minX);
        minY = std::min<int64_t>(minY, c.minY);
        maxX = std::max<int64_t>(maxX, c.maxX);
        maxY = std::max<int64_t>(maxY, c.maxY);
    }
    const int64_t extentW = maxX - minX + 1;
    const int64_t extentH = maxY - minY + 1;
    // About one component per cell, and cells no smaller than a speck grown
    // by d, so that small boxes meet at most a few cells.
    const double perCell = static_cast<double>(extentW) * static_cast<double>(extentH) / static_cast<double>(comps.size());
    int64_t cellSize = std::max<int64_t>(4, static_cast<int64_t>(std::ceil(std::sqrt(perCell))));
    if (d > 0) cellSize = std::max(cellSize, std::min<int64_t>(2 * d + 2, int64_t{1} << 40));
    const int64_t columns = std::max<int64_t>(1, (extentW + cellSize - 1) / cellSize);
    const int64_t rows = std::max<int64_t>(1, (extentH + cellSize - 1) / cellSize);
    Grid grid(minX, minY, cellSize, columns, rows);

    std::vector<Group> groups(comps.size());
    for (size_t i = 0; i < comps.size(); ++i) {
        Group& g = groups[i];
        g.comp = comps[i];
        g.first = static_cast<uint32_t>(i);
        g.registered = grid.Cover(Grown(g.comp.minX, g.comp.maxX, d), Grown(g.comp.minY, g.comp.maxY, d));
        grid.ForEachOutside(g.registered, CellRect{}, [&](std::vector<uint32_t>& cell) { cell.push_back(g.first); });
    }

    uint32_t stamp = 0;
    for (uint32_t gi = 0; gi < groups.size(); ++gi) {
        if (!groups[gi].alive) continue;
        CellRect skip;
        while (true) {
            Group& g = groups[gi];
            const Comp before = g.comp;
            const Span sx = Grown(before.minX, before.maxX, d);
            const Span sy = Grown(before.minY, before.maxY, d);
            const CellRect area = grid.Cover(sx, sy);
            if (!(area == g.registered)) {
                grid.ForEachOutside(area, g.registered, [&](std::vector<uint32_t>& cell) { cell.push_back(gi); });
                g.registered = area;
            }
            ++stamp;
            grid.ForEachOutside(area, skip, [&](std::vector<uint32_t>& cell) {
                for (size_t k = 0; k < cell.size();) {
                    const uint32_t hi = cell[k];
                    Group& h = groups[hi];
                    if (!h.alive) {
                        cell[k] = cell.back();
                        cell.pop_back();
                        continue;
                    }
                    ++k;
                    if (hi == gi || h.stamp == stamp) continue;
                    h.stamp = stamp;
                    if (!AreClose(groups[gi].comp, h.comp, d)) continue;
                    Absorb(groups[gi].comp, h.comp);
                    groups[gi].first = std::min(groups[gi].first, h.first);
                    h.alive = false;
                }
            });
            const Comp& after = groups[gi].comp;
            if (after.minX == before.minX && after.minY == before.minY && after.maxX == before.maxX &&
                after.maxY == before.maxY)
                break;
            // Below 0, closeness is more than sharing a cell, so a cell once
            // scanned may hold a group that the grown box now reaches.
            skip = d >= 0 ? grid.Inside(sx, sy) : CellRect{};
        }
    }

    std::vector<const Group*> alive;
    for (const Group& g : groups)
        if (g.alive) alive.push_back(&g);
    // The reference keeps each merged entry at the place of its earliest member.
    std::sort(alive.begin(), alive.end(), [](const Group* a, const Group* b) { return a->first < b->first; });
    comps.clear();
    for (const Group* g : alive) comps.push_back(g->comp);
}

void SortComponents(std::vector<Comp>& comps) {
    // Stable, so that equal corners keep the merge's order and both merges
    // give the same output.
    std::stable_sort(comps.begin(), comps.end(), [](const Comp& a, const Comp& b) {
        return a.minY != b.minY ? a.minY < b.minY : a.minX < b.minX;
    });
}

} // namespace qv::slice
