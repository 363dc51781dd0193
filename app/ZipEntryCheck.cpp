#include "app/ZipEntryCheck.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QFile>

#include "app/QtConvert.h"

namespace qv::designer {

namespace {

constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr uint32_t kZip64Locator = 0x07064b50;
constexpr uint32_t kDirectoryEntry = 0x02014b50;
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kZip64LocatorSize = 20;
constexpr qint64 kZip64EndRecordSize = 56;
constexpr qint64 kDirectoryEntrySize = 46;
constexpr qint64 kMaxCommentSize = 0xffff;
constexpr uint64_t kUnicodePathField = 0x7075;
constexpr uint64_t kZip64Field = 0x0001;

uint64_t Le(const QByteArray& bytes, qint64 at, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

QByteArray ReadAt(QFile& file, qint64 offset, qint64 size) {
    if (offset < 0 || size < 0 || offset + size > file.size() || !file.seek(offset)) return {};
    QByteArray bytes = file.read(size);
    return bytes.size() == size ? bytes : QByteArray();
}

// Why an entry name is unsafe, or empty when it is not. Backslashes count as
// separators because unzip turns them into folders for archives made on
// Windows.
std::string Unsafe(std::string_view name, uint32_t externalAttributes) {
    constexpr uint32_t kTypeMask = 0170000;
    constexpr uint32_t kSymbolicLink = 0120000;
    if (((externalAttributes >> 16) & kTypeMask) == kSymbolicLink) return "is a symbolic link";
    if (name.find('\0') != std::string_view::npos) return "holds a zero byte";
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return "is an absolute path";
    if (name.size() >= 2 && name[1] == ':') return "is an absolute path";
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return "steps out of its folder";
        start = end + 1;
    }
    return {};
}

struct Directory {
    uint64_t entries = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    // Where the end records begin; the entry list lies between.
    uint64_t end = 0;
};

bool ReadDirectoryPosition(QFile& file, Directory& directory) {
    const qint64 tailSize = std::min(file.size(), kEndRecordSize + kMaxCommentSize);
    const QByteArray tail = ReadAt(file, file.size() - tailSize, tailSize);
    if (tail.isEmpty()) return false;
    qint64 end = tailSize - kEndRecordSize;
    while (end >= 0 && Le(tail, end, 4) != kEndOfDirectory) --end;
    if (end < 0) return false;
    const qint64 endInFile = file.size() - tailSize + end;
    directory.entries = Le(tail, end + 10, 2);
    directory.size = Le(tail, end + 12, 4);
    directory.offset = Le(tail, end + 16, 4);
    directory.end = static_cast<uint64_t>(endInFile);
    const bool saturated =
        directory.entries == 0xffff || directory.size == 0xffffffff || directory.offset == 0xffffffff;

    // Some archivers write the larger end records although the numbers fit
    // the classic one; the entry list then ends where they begin.
    const QByteArray locator = ReadAt(file, endInFile - kZip64LocatorSize, kZip64LocatorSize);
    if (locator.isEmpty() || Le(locator, 0, 4) != kZip64Locator) return !saturated;
    const uint64_t recordOffset = Le(locator, 8, 8);
    if (recordOffset > static_cast<uint64_t>(file.size())) return !saturated;
    const QByteArray record = ReadAt(file, static_cast<qint64>(recordOffset), kZip64EndRecordSize);
    if (record.isEmpty() || Le(record, 0, 4) != kZip64EndOfDirectory) return !saturated;
    directory.entries = Le(record, 32, 8);
    directory.size = Le(record, 40, 8);
    directory.offset = Le(record, 48, 8);
    directory.end = recordOffset;
    return true;
}

} // namespace

qv::Result<void> CheckZipEntries(const QString& archivePath, uint64_t maxUnpackedBytes) {
    const qv::String shownPath = ToQv(archivePath);
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) return qv::Error{"Could not read " + shownPath, 1};
    Directory directory;
    if (!ReadDirectoryPosition(file, directory) || directory.offset > directory.end)
        return qv::Error{shownPath + " is not a zip archive", 0};
    // unzip takes a list that does not end at the end records as shifted by
    // leading bytes and reads it from where it really ends, so entries read
    // from the stated offset would not be the ones it unpacks.
    if (directory.end - directory.offset != directory.size)
        return qv::Error{shownPath + " has a damaged entry list", 0};
    const auto listSize = static_cast<qint64>(directory.end - directory.offset);
    const QByteArray entries = ReadAt(file, static_cast<qint64>(directory.offset), listSize);
    if (entries.size() != listSize) return qv::Error{shownPath + " is not a zip archive", 0};
    const auto damaged = [&] { return qv::Error{shownPath + " has a damaged entry list", 0}; };

    // Every entry header up to the end records is checked, not only as many
    // as the end record claims, since unzip reads on while headers follow.
    uint64_t checked = 0;
    uint64_t unpacked = 0;
    qint64 at = 0;
    while (at + kDirectoryEntrySize <= entries.size() && Le(entries, at, 4) == kDirectoryEntry) {
        const qint64 nameSize = static_cast<qint64>(Le(entries, at + 28, 2));
        const qint64 extraSize = static_cast<qint64>(Le(entries, at + 30, 2));
        const qint64 commentSize = static_cast<qint64>(Le(entries, at + 32, 2));
        const auto attributes = static_cast<uint32_t>(Le(entries, at + 38, 4));
        uint64_t unpackedSize = Le(entries, at + 24, 4);
        const qint64 nameAt = at + kDirectoryEntrySize;
        if (nameAt + nameSize + extraSize > entries.size()) return damaged();
        std::vector<std::string_view> names{
            std::string_view(entries.constData() + nameAt, static_cast<size_t>(nameSize))};
        // unzip prefers the UTF-8 name of this extra field to the header's.
        for (qint64 field = nameAt + nameSize; field + 4 <= nameAt + nameSize + extraSize;) {
            const uint64_t id = Le(entries, field, 2);
            const qint64 size = static_cast<qint64>(Le(entries, field + 2, 2));
            if (field + 4 + size > nameAt + nameSize + extraSize) return damaged();
            if (id == kUnicodePathField && size >= 5)
                names.emplace_back(entries.constData() + field + 9, static_cast<size_t>(size - 5));
            // The larger size, when the header's is saturated, comes first.
            if (id == kZip64Field && unpackedSize == 0xffffffff && size >= 8)
                unpackedSize = Le(entries, field + 4, 8);
            field += 4 + size;
        }
        for (const std::string_view name : names) {
            const std::string reason = Unsafe(name, attributes);
            if (!reason.empty())
                return qv::Error{"Refused " + shownPath + ": the entry \"" + std::string(name) + "\" " + reason, 0};
        }
        if (unpackedSize > maxUnpackedBytes - unpacked)
            return qv::Error{"Refused " + shownPath + ": it unpacks to more than " +
                                 std::to_string(maxUnpackedBytes) + " bytes",
                             0};
        unpacked += unpackedSize;
        at = nameAt + nameSize + extraSize + commentSize;
        ++checked;
    }
    if (checked < directory.entries) return damaged();
    return {};
}

} // namespace qv::designer
