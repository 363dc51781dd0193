#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>

namespace qv::designer::test {

// A stored (uncompressed) zip archive made in memory, so the tests choose
// every entry's name and file type, links included.
struct ZipEntry {
    std::string name;
    std::string data;
    uint32_t mode = 0100644; // Unix file type and permissions
    std::string extra = {}; // extra fields of the entry list, raw
};

inline uint32_t Crc32(const std::string& data) {
    uint32_t crc = 0xffffffffu;
    for (const unsigned char byte : data) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The extra field that carries an entry's name in UTF-8, which unzip
// prefers to the header's own name.
inline std::string UnicodePathField(const std::string& headerName, const std::string& name) {
    std::string field;
    const auto put = [&](uint64_t value, int width) {
        for (int i = 0; i < width; ++i) field.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    put(0x7075, 2);
    put(5 + name.size(), 2);
    put(1, 1);
    put(Crc32(headerName), 4);
    return field + name;
}

inline QByteArray MakeZip(const std::vector<ZipEntry>& entries) {
    QByteArray archive;
    QByteArray directory;
    const auto put = [](QByteArray& out, uint64_t value, int width) {
        for (int i = 0; i < width; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    for (const ZipEntry& entry : entries) {
        const uint32_t offset = static_cast<uint32_t>(archive.size());
        const uint32_t crc = Crc32(entry.data);
        const auto size = static_cast<uint32_t>(entry.data.size());
        const auto nameSize = static_cast<uint16_t>(entry.name.size());
        put(archive, 0x04034b50, 4);
        put(archive, 20, 2); // version needed
        put(archive, 0, 2);  // flags
        put(archive, 0, 2);  // stored
        put(archive, 0, 2);  // time
        put(archive, 0x21, 2); // 1980-01-01
        put(archive, crc, 4);
        put(archive, size, 4);
        put(archive, size, 4);
        put(archive, nameSize, 2);
        put(archive, 0, 2);
        archive.append(entry.name.data(), nameSize);
        archive.append(entry.data.data(), static_cast<qsizetype>(entry.data.size()));

        put(directory, 0x02014b50, 4);
        put(directory, (3 << 8) | 20, 2); // made on Unix
        put(directory, 20, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0x21, 2);
        put(directory, crc, 4);
        put(directory, size, 4);
        put(directory, size, 4);
        put(directory, nameSize, 2);
        put(directory, entry.extra.size(), 2);
        put(directory, 0, 2); // comment
        put(directory, 0, 2); // disk
        put(directory, 0, 2); // internal attributes
        put(directory, static_cast<uint64_t>(entry.mode) << 16, 4);
        put(directory, offset, 4);
        directory.append(entry.name.data(), nameSize);
        directory.append(entry.extra.data(), static_cast<qsizetype>(entry.extra.size()));
    }
    const auto directoryOffset = static_cast<uint32_t>(archive.size());
    archive.append(directory);
    put(archive, 0x06054b50, 4);
    put(archive, 0, 2);
    put(archive, 0, 2);
    put(archive, entries.size(), 2);
    put(archive, entries.size(), 2);
    put(archive, static_cast<uint32_t>(directory.size()), 4);
    put(archive, directoryOffset, 4);
    const char comment[] = "0123456789abcdef";
    put(archive, sizeof comment - 1, 2);
    archive.append(comment, sizeof comment - 1);
    return archive;
}

// The zip64 end record and its locator for an archive whose classic end
// record stands at offset end, with that record's counts, size and offset;
// recordOffset is where the zip64 record will stand.
inline std::string Zip64EndRecords(std::string_view zip, size_t end, uint64_t recordOffset) {
    const auto le = [&](size_t at, int width) {
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(zip[at + i]);
        return value;
    };
    std::string records;
    const auto put = [&](uint64_t value, int width) {
        for (int i = 0; i < width; ++i) records.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    };
    put(0x06064b50, 4);
    put(44, 8);
    put(45, 2);
    put(45, 2);
    put(0, 4);
    put(0, 4);
    put(le(end + 8, 2), 8);
    put(le(end + 10, 2), 8);
    put(le(end + 12, 4), 8);
    put(le(end + 16, 4), 8);
    put(0x07064b50, 4);
    put(0, 4);
    put(recordOffset, 8);
    put(1, 4);
    return records;
}

} // namespace qv::designer::test
