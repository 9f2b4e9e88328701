// A client-sized archive for the updater's benchmarks: a large WebAssembly-like module and a few
// hundred scripts, styles and images, with the files the sync asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/zip_writer.h"

// Advances the caller's state by one linear congruential step modulo 2^32, so equal seeds give
// equal sequences. The low 8 bits are dropped because they repeat in short cycles: the lowest one
// merely alternates.
inline uint32_t bench_random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Text that deflates about 4:1, and bytes that do not deflate at all.
inline std::string bench_text(size_t size, uint32_t seed) {
    static const char* words[] = {"function ", "return ", "const ", "this.", "value", " = ",
                                  "();\n", "if (", ") {\n", "}\n", "state", "render", "0x"};
    std::string out;
    while (out.size() < size) {
        // 13 is the number of entries in `words`; the two must change together.
        out += words[bench_random(seed) % 13];
        out += std::to_string(bench_random(seed) % 1000);
    }
    // The last word and number can overshoot, so the text is cut to the exact size, possibly in
    // mid-word.
    out.resize(size);
    return out;
}

inline std::string bench_noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(bench_random(seed));
    }
    return out;
}

// Builds 248 entries, 8 named files and 240 small ones, from fixed seeds, so every run measures
// the same contents.
inline std::vector<ZipTestEntry> bench_client_entries() {
    std::vector<ZipTestEntry> entries;
    entries.push_back(zip_file("varnholt_client_bg.wasm", bench_text(8u << 20, 1)));
    entries.push_back(zip_file("index.html", bench_text(3000, 2)));
    entries.push_back(zip_file("varnholt-client-3f9a2c1b.js", bench_text(400000, 3)));
    entries.push_back(zip_file("shell.js", bench_text(4000, 4)));
    entries.push_back(zip_file("gpu-diagnostics.js", bench_text(4000, 5)));
    entries.push_back(zip_file("asset-metrics.js", bench_text(4000, 6)));
    entries.push_back(zip_file("server.json", "{\"server_host\": \"play.varnholt.example\"}\n"));
    entries.push_back(zip_file("version.txt", "1003\n"));
    uint32_t seed = 11;
    for (int i = 0; i < 240; ++i) {
        // One draw sets both the size and the content seed: images (even `i`) get 1000 to 12999
        // bytes, scripts (odd `i`) 1000 to 20999.
        const uint32_t r = bench_random(seed);
        if (i % 2 == 0) {
            entries.push_back(zip_file("img/sprite" + std::to_string(i) + ".png",
                                       bench_noise(1000 + r % 12000, r), 0));
        } else {
            entries.push_back(zip_file("js/chunk" + std::to_string(i) + ".js",
                                       bench_text(1000 + r % 20000, r)));
        }
    }
    return entries;
}
