// The embedded client sync's keep path over a client-sized archive (bundle stamp, the version.txt
// entry, the decision) against zlib's CRC-32 alone over the same bytes, in the same run. The
// keep path's few file-attribute queries and two small reads are Windows calls and are left out
// here; install_bench measures the whole keep path under Wine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "client_archive.h"
#include "updater/bundle_stamp.h"
#include "updater/sync_decision.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Fn>
double best_ms(int rounds, Fn fn) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        fn();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main() {
    const std::string archive = build_zip(bench_client_entries());
    const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    const std::string installedStamp = winpatch::bundle_stamp(bytes, archive.size()) + "\r\n";

    volatile uint32_t sink = 0;
    const double crcAlone = best_ms(30, [&] { sink = winpatch::archive_crc32(bytes, archive.size()); });
    bool kept = true;
    const double keep = best_ms(30, [&] {
        winpatch::SyncFacts facts;
        facts.distIsFolder = facts.indexIsFile = facts.complete = true;
        facts.embeddedVersion = winpatch::archive_client_version(bytes, archive.size());
        facts.installedVersion = 1003;
        facts.stampRead = true;
        facts.stampFileText = installedStamp;
        facts.bundleStamp = winpatch::bundle_stamp(bytes, archive.size());
        kept = kept && winpatch::decide_sync(facts) == winpatch::SyncAction::keep;
    });
    (void)sink;
    if (!kept) {
        std::printf("FAILED: the keep path did not keep\n");
        return 1;
    }
    const double mb = archive.size() / 1048576.0;
    std::printf("archive: %zu bytes\n", archive.size());
    std::printf("CRC-32 alone:                          %8.3f ms  %8.1f MB/s\n", crcAlone,
                mb / crcAlone * 1000);
    std::printf("keep path (stamp + version entry + decision): %8.3f ms\n", keep);
    std::printf("ratio keep/CRC: %.3f (goal <= 1.5)\n", keep / crcAlone);
    return 0;
}
