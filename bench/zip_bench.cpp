// Reading every entry of a client-sized archive into memory: our directory walk with one inflate
// call per entry into a presized buffer, against libzip's streaming reader on the same bytes in
// the same run; plus CRC-32 throughput over the archive.
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "support/zip_writer.h"
#include "transport/zip_directory.h"
#include "transport/zip_reader.h"

namespace {

uint32_t next_random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Bytes that compress about as well as a release WebAssembly module: a skewed opcode mix with
// repeated short sequences and random immediates.
std::string wasm_like(size_t size, uint32_t seed) {
    std::string out;
    out.reserve(size);
    static const char opcodes[] = "\x20\x21\x41\x28\x36\x6a\x6b\x0b\x10\x02\x03\x0d\x1a\x45\x46";
    while (out.size() < size) {
        const uint32_t r = next_random(seed);
        if (r % 5 == 0 && out.size() > 64) {
            const size_t back = 1 + r % 60;
            out.append(out, out.size() - back, std::min<size_t>(back, 3 + r % 13));
        } else {
            out.push_back(opcodes[r % 15]);
            if (r % 3 == 0) {
                out.push_back(static_cast<char>(next_random(seed)));
            }
        }
    }
    out.resize(size);
    return out;
}

std::string script_like(size_t size, uint32_t seed) {
    static const char* words[] = {"function ", "return ", "const ", "this.",  "value",  " = ",
                                  "();\n",     "if (",    ") {\n",  "}\n",    "state",  "render",
                                  "0x",        "player",  ", ",     "await ", "export "};
    std::string out;
    while (out.size() < size) {
        out += words[next_random(seed) % 17];
        if (next_random(seed) % 4 == 0) {
            out += std::to_string(next_random(seed) % 1000);
        }
    }
    out.resize(size);
    return out;
}

std::string image_like(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(next_random(seed));
    }
    return out;
}

std::string build_client_archive(uint64_t& uncompressed) {
    std::vector<ZipTestEntry> entries;
    entries.push_back(zip_file("game.wasm", wasm_like(13u << 20, 1)));
    uint32_t seed = 7;
    for (int i = 0; i < 300; ++i) {
        const uint32_t r = next_random(seed);
        if (i % 3 == 0) {
            entries.push_back(zip_file("img/sprite" + std::to_string(i) + ".png",
                                       image_like(1000 + r % 40000, r)));
        } else if (i % 3 == 1) {
            entries.push_back(
                zip_file("js/chunk" + std::to_string(i) + ".js", script_like(2000 + r % 60000, r)));
        } else {
            entries.push_back(
                zip_file("css/style" + std::to_string(i) + ".css", script_like(500 + r % 8000, r)));
        }
    }
    entries.push_back(zip_file("index.html", script_like(3000, 3)));
    entries.push_back(zip_file("version.txt", "1004\n"));
    uncompressed = 0;
    for (const ZipTestEntry& e : entries) {
        uncompressed += e.content.size();
    }
    return build_zip(entries);
}

// Our reader: walk, reach each entry's data, inflate once into the reused buffer, check CRC.
uint64_t read_all_ours(const std::string& archive) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    std::string buffer;
    uint64_t total = 0;
    const bool ok = walk_zip_directory(
        bytes, archive.size(), nullptr,
        [&](uint32_t, uint32_t, const ZipEntry& entry, const std::string&, bool) {
            const uint8_t* data = nullptr;
            if (!zip_entry_data(bytes, archive.size(), entry, data) ||
                !read_entry_bytes(entry, data, buffer)) {
                return ZipVisit::fail;
            }
            total += buffer.size();
            return ZipVisit::next;
        });
    return ok ? total : 0;
}

// libzip over the same memory: one zip_fread per entry into a buffer of the entry's size (libzip
// streams through its own inflate and checks the CRC-32 at the end).
uint64_t read_all_libzip(const std::string& archive) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (zip == nullptr) {
        if (source) {
            zip_source_free(source);
        }
        return 0;
    }
    std::string buffer;
    uint64_t total = 0;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_file_t* file = nullptr;
        if (zip_stat_index(zip, i, 0, &stat) != 0 || !(file = zip_fopen_index(zip, i, 0))) {
            total = 0;
            break;
        }
        buffer.resize(stat.size);
        const zip_int64_t got = zip_fread(file, buffer.data(), stat.size);
        zip_fclose(file);
        if (got != static_cast<zip_int64_t>(stat.size)) {
            total = 0;
            break;
        }
        total += static_cast<uint64_t>(got);
    }
    zip_close(zip);
    return total;
}

} // namespace

int main() {
    uint64_t uncompressed = 0;
    const std::string archive = build_client_archive(uncompressed);
    const double mb = 1e6;
    std::printf("archive: %zu bytes, %llu bytes uncompressed in 303 entries\n", archive.size(),
                static_cast<unsigned long long>(uncompressed));
    if (read_all_ours(archive) != uncompressed || read_all_libzip(archive) != uncompressed) {
        std::printf("FAILED: a reader did not return every byte\n");
        return 1;
    }
    const int rounds = 15;
    // Paired rounds, the two readers taking turns to go first, so that drift in the machine's load
    // hits both alike; the ratio is taken within each round.
    const bench::Paired readers = bench::paired_rounds(
        rounds, [&] { read_all_ours(archive); }, [&] { read_all_libzip(archive); });
    std::vector<double> crcRates;
    for (int i = 0; i < rounds; ++i) {
        const double ms = bench::time_ms([&] {
            volatile uLong value = crc32(0L, reinterpret_cast<const Bytef*>(archive.data()),
                                         static_cast<uInt>(archive.size()));
            (void)value;
        });
        crcRates.push_back(archive.size() / mb / ms * 1e3);
    }
    const double ours = bench::median(readers.ours);
    const double theirs = bench::median(readers.peer);
    std::printf("%d paired rounds\n", rounds);
    std::printf("ours   (walk + one inflate per entry + CRC-32): %s  %.1f MB/s at the median\n",
                bench::spread_text(readers.ours, "%.2f ms").c_str(),
                uncompressed / mb / ours * 1e3);
    std::printf("libzip (zip_fopen_index + zip_fread):           %s  %.1f MB/s at the median\n",
                bench::spread_text(readers.peer, "%.2f ms").c_str(),
                uncompressed / mb / theirs * 1e3);
    std::printf("ratio ours/libzip: %s (goal <= 1.0)\n",
                bench::spread_text(readers.ratios(), "%.3f").c_str());
    std::printf("CRC-32 over the archive: %s\n", bench::spread_text(crcRates, "%.1f MB/s").c_str());
    return 0;
}
