// Under Wine: what the signature check adds to an update of a client-sized archive. The CNG
// check (SHA-256 of the bytes, then one ECDSA P-256 verification) against CRC-32 over the same
// bytes (the other whole pass the update path makes) and against extract_zip of the archive (the
// step it precedes). A signature that does not verify costs the same work as one that does, so a
// fixed public point and an in-range signature stand in for a real pair. Run by scripts/bench.sh.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "client_archive.h"
#include "transport/zip_extract.h"
#include "updater/bundle_stamp.h"
#include "updater/ecdsa_verify.h"
#include "updater/patch_signature.h"
#include "updater/update_keys.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The base point of P-256 as a key, and (r, s) = (1, n - 1).
constexpr const char* benchKey =
    "axfR8uEsQkf4vOblY6RA8ncDfYEt6zOg9KE5RdiYwpZP40Li/hp/m47n60p8D54WK84zV2sxXs7LtkBoN79R9Q==";
constexpr const char* benchSignature =
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAH/////AAAAAP//////////vOb6racXnoTzucrC/GMlUA==";

} // namespace

int wmain() {
    const std::string archive = build_zip(bench_client_entries());
    const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    const std::vector<winpatch::UpdateKey> keys = winpatch::parse_update_keys(benchKey);
    winpatch::PatchSignature signature{};
    if (keys.size() != 1 || !winpatch::decode_patch_signature(benchSignature, signature)) {
        std::printf("FAILED: bench key or signature refused\n");
        return 1;
    }
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    const std::wstring folder =
        std::wstring(base) + L"varnholt-sigbench-" + std::to_wstring(GetCurrentProcessId());

    // The contenders take turns within each round, so that other work on the machine slows them
    // alike; each figure is the median of its rounds, the ratios those of each round's pair.
    const int rounds = 21;
    std::vector<double> verify, crc, extract, toCrc, toExtract;
    volatile uint32_t sink = 0;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        sink = winpatch::ecdsa_p256_verify(keys, signature, bytes, archive.size()) ? 1 : 0;
        verify.push_back(ms_since(start));
        start = Clock::now();
        sink = winpatch::archive_crc32(bytes, archive.size());
        crc.push_back(ms_since(start));
        delete_tree(folder);
        start = Clock::now();
        extract_zip(bytes, archive.size(), folder, ProgressFn());
        extract.push_back(ms_since(start));
        toCrc.push_back(verify.back() / crc.back());
        toExtract.push_back(verify.back() / extract.back());
    }
    (void)sink;
    delete_tree(folder);
    const auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::to_string(v.front()).substr(0, 6) + ".." + std::to_string(v.back()).substr(0, 6);
    };
    std::printf("archive: %zu bytes, %d rounds (medians, min..max)\n", archive.size(), rounds);
    std::printf("signature check (SHA-256 + ECDSA P-256, CNG): %8.2f ms  (%s)\n", median(verify),
                spread(verify).c_str());
    std::printf("CRC-32 over the same bytes:                   %8.2f ms  (%s)\n", median(crc),
                spread(crc).c_str());
    std::printf("extract_zip of the archive:                   %8.2f ms  (%s)\n", median(extract),
                spread(extract).c_str());
    std::printf("ratio check/CRC-32: %.3f (%s); check/extract: %.3f (%s)\n", median(toCrc),
                spread(toCrc).c_str(), median(toExtract), spread(toExtract).c_str());
    return 0;
}
