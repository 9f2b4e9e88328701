// Under Wine: what the signature check adds to an update of a client-sized archive. The CNG
// check (SHA-256 of the bytes, then one ECDSA P-256 verification) against CRC-32 over the same
// bytes (the other whole pass the update path makes) and against extract_zip of the archive (the
// step it precedes). A signature that does not verify costs the same work as one that does, so a
// fixed public point and an in-range signature stand in for a real pair. Run by scripts/bench.sh.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "bench_stats.h"
#include "client_archive.h"
#include "transport/zip_extract.h"
#include "updater/bundle_stamp.h"
#include "updater/ecdsa_verify.h"
#include "updater/patch_signature.h"
#include "updater/update_keys.h"

namespace {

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

    // The contenders take turns within each round, in reverse order every other round, so that
    // other work on the machine and what the first leaves warm fall on them alike; the ratios are
    // taken within each round.
    const int rounds = 21;
    std::vector<double> verify, crc, extract;
    volatile uint32_t sink = 0;
    const auto checkOnce = [&] {
        verify.push_back(bench::time_ms([&] {
            sink = winpatch::ecdsa_p256_verify(keys, signature, bytes, archive.size()) ? 1 : 0;
        }));
    };
    const auto crcOnce = [&] {
        crc.push_back(
            bench::time_ms([&] { sink = winpatch::archive_crc32(bytes, archive.size()); }));
    };
    const auto extractOnce = [&] {
        delete_tree(folder);
        extract.push_back(
            bench::time_ms([&] { extract_zip(bytes, archive.size(), folder, ProgressFn()); }));
    };
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            checkOnce();
            crcOnce();
            extractOnce();
        } else {
            extractOnce();
            crcOnce();
            checkOnce();
        }
    }
    (void)sink;
    delete_tree(folder);
    std::printf("archive: %zu bytes, %d paired rounds\n", archive.size(), rounds);
    std::printf("signature check (SHA-256 + ECDSA P-256, CNG): %s\n",
                bench::spread_text(verify, "%.2f ms").c_str());
    std::printf("CRC-32 over the same bytes:                   %s\n",
                bench::spread_text(crc, "%.2f ms").c_str());
    std::printf("extract_zip of the archive:                   %s\n",
                bench::spread_text(extract, "%.2f ms").c_str());
    std::printf("ratio check/CRC-32: %s\n",
                bench::spread_text(bench::ratio_series(verify, crc), "%.3f").c_str());
    std::printf("ratio check/extract: %s\n",
                bench::spread_text(bench::ratio_series(verify, extract), "%.3f").c_str());
    return 0;
}
