/*
 * Serialises entries into a ZIP archive held in one string: local records with their data, then
 * the central directory, then the end record. build_zip walks the entries twice, first to write
 * local records and remember each entry's encoded data and offset, then to turn those into
 * directory headers. Forced values replace computed ones only while a field is written, so the
 * reported layout holds real positions even in a damaged archive. build_zip_with_entries relies on
 * that layout to splice ZIP64 records in front of the finished end record.
 */
#include "support/zip_writer.h"

#include <zlib.h>

namespace {

// ZIP fields are little-endian: 0x0800 goes out as 00 08 whatever the host's byte order.
void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// A set data wins even when it is an empty string, and is written unencoded whatever the method
// says.
std::string encoded_data(const ZipTestEntry& entry) {
    if (entry.data) {
        return *entry.data;
    }
    return entry.method == 8 ? deflate_raw(entry.content) : entry.content;
}

} // namespace

ZipTestEntry zip_file(std::string name, std::string content, uint16_t method) {
    ZipTestEntry entry;
    entry.name = std::move(name);
    entry.content = std::move(content);
    entry.method = method;
    return entry;
}

ZipTestEntry zip_folder(std::string name) {
    return zip_file(std::move(name), "", 0);
}

std::string deflate_raw(const std::string& bytes, int level) {
    z_stream stream{};
    // Negative window bits select a raw stream, which is what ZIP method 8 holds; 15 would add a
    // zlib header and checksum.
    deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper limit for this stream's settings, so one deflate call with
    // Z_FINISH can complete. The excess is cut off by the resize to total_out.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

uint32_t crc32_of(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Overwrites two existing bytes and never grows the string, so offset + 1 must lie inside it.
void poke16(std::string& bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

void poke32(std::string& bytes, size_t offset, uint32_t value) {
    poke16(bytes, offset, static_cast<uint16_t>(value & 0xFFFF));
    poke16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

std::string build_zip(const ZipTestArchive& archive, ZipTestLayout* layout) {
    ZipTestLayout places;
    std::string out;
    std::vector<std::string> datas;
    for (const ZipTestEntry& entry : archive.entries) {
        // Entries that share a local record get an element too, which keeps datas[i] matched to
        // entries[i] in the second pass.
        datas.push_back(encoded_data(entry));
        const std::string& data = datas.back();
        if (entry.shareLocalOf >= 0) {
            // Only an earlier entry can be shared: at() throws for an index whose offset is not
            // recorded yet.
            places.localOffsets.push_back(places.localOffsets.at(entry.shareLocalOf));
            continue;
        }
        places.localOffsets.push_back(out.size());
        put32(out, 0x04034B50u);
        put16(out, 20);     // version needed
        put16(out, 0x0800); // flags: UTF-8 names
        put16(out, entry.method);
        put16(out, 0);    // time
        put16(out, 0x21); // date
        // The checksum is taken from content, not from replaced data. A forced crc lands here as
        // well as in the directory, while forced sizes appear in the directory alone.
        put32(out, entry.crc.value_or(crc32_of(entry.content)));
        put32(out, static_cast<uint32_t>(data.size()));
        put32(out, static_cast<uint32_t>(entry.content.size()));
        put16(out, static_cast<uint16_t>(entry.name.size()));
        put16(out, static_cast<uint16_t>(entry.extra.size()));
        out += entry.name;
        out += entry.extra;
        out += data;
    }
    places.directoryOffset = out.size();
    for (size_t i = 0; i < archive.entries.size(); ++i) {
        const ZipTestEntry& entry = archive.entries[i];
        places.centralOffsets.push_back(out.size());
        put32(out, 0x02014B50u);
        put16(out, 0x031E); // made by: Unix, 3.0
        put16(out, 20);
        put16(out, 0x0800);
        put16(out, entry.method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, entry.crc.value_or(crc32_of(entry.content)));
        put32(out, entry.compressedSize.value_or(static_cast<uint32_t>(datas[i].size())));
        put32(out, entry.uncompressedSize.value_or(static_cast<uint32_t>(entry.content.size())));
        put16(out, static_cast<uint16_t>(entry.name.size()));
        put16(out, static_cast<uint16_t>(entry.extra.size()));
        put16(out, static_cast<uint16_t>(entry.comment.size()));
        put16(out, 0); // disk
        put16(out, 0); // internal attributes
        put32(out, 0); // external attributes
        put32(out, entry.localHeaderOffset.value_or(static_cast<uint32_t>(places.localOffsets[i])));
        out += entry.name;
        out += entry.extra;
        out += entry.comment;
    }
    // Measured before the end record is appended, so it covers the directory headers only.
    const size_t directorySize = out.size() - places.directoryOffset;
    places.endRecordOffset = out.size();
    const uint16_t count =
        archive.entryCount.value_or(static_cast<uint16_t>(archive.entries.size()));
    put32(out, 0x06054B50u);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, archive.directorySize.value_or(static_cast<uint32_t>(directorySize)));
    put32(out, archive.directoryOffset.value_or(static_cast<uint32_t>(places.directoryOffset)));
    put16(out, archive.commentLength.value_or(static_cast<uint16_t>(archive.comment.size())));
    out += archive.comment;
    out += archive.trailing;
    if (layout != nullptr) {
        *layout = places;
    }
    return out;
}

std::string build_zip(const std::vector<ZipTestEntry>& entries) {
    ZipTestArchive archive;
    archive.entries = entries;
    return build_zip(archive);
}

std::string build_zip_with_entries(size_t count) {
    ZipTestArchive archive;
    // Writing i + 1 < count avoids wrapping below zero when count is 0. A count of 3 gives f0.txt,
    // f1.txt and index.html.
    for (size_t i = 0; i + 1 < count; ++i) {
        std::string name = std::to_string(i);
        name.insert(0, 1, 'f');
        name += ".txt";
        archive.entries.push_back(zip_file(std::move(name), "x", 0));
    }
    archive.entries.push_back(zip_file("index.html", "<html></html>", 0));
    archive.entryCount = static_cast<uint16_t>(count < 0xFFFF ? count : 0xFFFF);
    ZipTestLayout layout;
    const std::string plain = build_zip(archive, &layout);
    // 65,535 itself takes the ZIP64 path, because 0xFFFF in the end record is the marker for "look
    // there".
    if (count < 0xFFFF) {
        return plain;
    }
    const uint64_t directorySize = layout.endRecordOffset - layout.directoryOffset;
    std::string records;
    put32(records, 0x06064B50u); // ZIP64 end record
    // Bytes that follow this 64-bit size field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put32(records, 44);
    put32(records, 0);
    put16(records, 0x031E);
    put16(records, 45);
    put32(records, 0);
    put32(records, 0);
    // Order matters: entries on this disk, entries in total, directory size, directory offset,
    // each as a low then a high half.
    for (uint64_t value : {uint64_t{count}, uint64_t{count}, directorySize,
                           uint64_t{layout.directoryOffset}}) {
        put32(records, static_cast<uint32_t>(value));
        put32(records, static_cast<uint32_t>(value >> 32));
    }
    put32(records, 0x07064B50u); // its locator
    put32(records, 0);
    // The ZIP64 end record is inserted where the plain end record used to start, so that old
    // offset is its address.
    put32(records, static_cast<uint32_t>(layout.endRecordOffset));
    put32(records, 0);
    put32(records, 1);
    // Everything before the insertion point stays put, which keeps the local and directory offsets
    // valid.
    return plain.substr(0, layout.endRecordOffset) + records + plain.substr(layout.endRecordOffset);
}
