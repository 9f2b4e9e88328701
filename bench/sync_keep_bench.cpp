// The embedded client sync's keep path over a client-sized archive (bundle stamp, the version.txt
// entry, the decision) against zlib's CRC-32 alone over the same bytes, in the same run. The
// keep path's few file-attribute queries and two small reads are Windows calls and are left out
// here; install_bench measures the whole keep path under Wine.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_stats.h"
#include "client_archive.h"
#include "updater/bundle_stamp.h"
#include "updater/sync_decision.h"

int main() {
    const std::string archive = build_zip(bench_client_entries());
    const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    const std::string installedStamp = winpatch::bundle_stamp(bytes, archive.size()) + "\r\n";

    volatile uint32_t sink = 0;
    bool kept = true;
    // Paired rounds, the two taking turns to go first; the ratio is taken within each round.
    const int rounds = 30;
    const bench::Paired runs = bench::paired_rounds(
        rounds,
        [&] {
            winpatch::SyncFacts facts;
            facts.distIsFolder = facts.indexIsFile = facts.complete = true;
            facts.embeddedVersion = winpatch::archive_client_version(bytes, archive.size());
            facts.installedVersion = 1003;
            facts.stampRead = true;
            facts.stampFileText = installedStamp;
            facts.bundleStamp = winpatch::bundle_stamp(bytes, archive.size());
            kept = kept && winpatch::decide_sync(facts) == winpatch::SyncAction::keep;
        },
        [&] { sink = winpatch::archive_crc32(bytes, archive.size()); });
    (void)sink;
    if (!kept) {
        std::printf("FAILED: the keep path did not keep\n");
        return 1;
    }
    const double mb = archive.size() / 1048576.0;
    std::printf("archive: %zu bytes, %d paired rounds\n", archive.size(), rounds);
    std::printf("CRC-32 alone:                          %s  %.1f MB/s at the median\n",
                bench::spread_text(runs.peer, "%.3f ms").c_str(),
                mb / bench::median(runs.peer) * 1000);
    std::printf("keep path (stamp + version entry + decision): %s\n",
                bench::spread_text(runs.ours, "%.3f ms").c_str());
    std::printf("ratio keep/CRC: %s (goal <= 1.5)\n",
                bench::spread_text(runs.ratios(), "%.3f").c_str());
    return 0;
}
