// Under Wine: what a differential update spends on the files it keeps, against the floor of each
// step measured in the same run, in paired rounds:
//   - SHA-256 over 64 MiB in memory: the updater's own hash against the system's CNG provider
//     (BCrypt), and the portable rounds beside them;
//   - hashing the kept files of a web client of many small files (hash_held_files) against
//     reading the same files on one thread with one buffer and no hash at all;
//   - taking those files over into a staged client (make_folders_for, then keep_file for each)
//     against a bare CreateHardLinkW loop into folders made by CreateDirectoryW.
// Run by scripts/bench.sh.
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/file_util.h"
#include "bench_stats.h"
#include "updater/delta_files.h"
#include "updater/sha256.h"

namespace {

// With 5000 files over 100 folders, the modulo in file_name puts exactly 50 files in each folder.
// Every loop below runs to these constants, so the tree on disk, the names and the per-file
// averages stay in step.
constexpr int clientFiles = 5000;
constexpr int clientFolders = 100;

// Only builds a path and creates nothing. GetTempPathW returns its path with a trailing backslash,
// so the prefix is appended directly. The process id keeps two benches running at once out of each
// other's folders.
std::wstring scratch(const wchar_t* name) {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    return std::wstring(base) + L"varnholt-bench-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           name;
}

std::wstring folder_name(int folder) {
    return L"chunk" + std::to_wstring(folder);
}

// The folder comes from the remainder and the index stays in the name, so no two files collide:
// file 4242 is chunk42\part4242.js. take_over spells the same paths with forward slashes, and the
// two spellings must agree.
std::wstring file_name(int file) {
    return folder_name(file % clientFolders) + L"\\part" + std::to_wstring(file) + L".js";
}

// A web client's shape: a few hundred bytes to a few tens of KiB a file, spread over folders.
uint64_t write_client(const std::wstring& root) {
    uint64_t total = 0;
    uint32_t seed = 99;
    for (int file = 0; file < clientFiles; ++file) {
        // The fixed seed gives the same sizes in every run, so results can be compared between
        // runs. Unsigned overflow simply wraps modulo 2^32.
        seed = seed * 1103515245u + 12345u;
        // The shift drops the low bits, which repeat quickly in a generator of this kind. Sizes
        // span 300 to 24299: the first seed is 1873839200, shifted 7319684, remainder 23684, so
        // size is 23984.
        const size_t size = 300 + (seed >> 8) % 24000;
        std::string content(size, static_cast<char>('a' + file % 26));
        // The number grows with the index, from 1000000 for file 0 to 40587081 for file 4999, so
        // files with the same length and fill letter still differ in content. The minimum of 300
        // keeps the 12 replaced characters within the string.
        content.replace(0, 12, std::to_string(file * 7919 + 1000000));
        // Nothing here creates the chunk folders, so this relies on write_whole_file making
        // missing parents.
        if (!write_whole_file(root + L"\\" + file_name(file), content.data(), content.size())) {
            std::printf("FAILED: cannot write the client\n");
            std::exit(1);
        }
        total += size;
    }
    return total;
}

// Hashes in one pass with a fresh hash object from the caller's open provider. The null object
// buffer leaves its memory to CNG. Returns false if any step reports a nonzero status.
bool bcrypt_sha256(BCRYPT_ALG_HANDLE algorithm, const std::string& bytes,
                   winpatch::Sha256Digest& digest) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != 0) {
        return false;
    }
    // The cast is needed because BCryptHashData takes a non-const pointer, though it only reads
    // the input. A failed update skips the finish, but the hash object is destroyed either way.
    const bool ok =
        BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                       static_cast<ULONG>(bytes.size()), 0) == 0 &&
        BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) == 0;
    BCryptDestroyHash(hash);
    return ok;
}

void hash_speed(int rounds) {
    std::string bytes(64u << 20, '\0');
    uint32_t seed = 7;
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Takes the top byte, since the lowest byte of this generator repeats every 256 steps.
        c = static_cast<char>(seed >> 24);
    }
    // Opened once, ahead of the timed rounds, so the CNG side is charged for hashing and not for
    // loading the provider.
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
        std::printf("FAILED: no CNG SHA-256\n");
        std::exit(1);
    }
    winpatch::Sha256Digest ours{}, system{}, portable{};
    bool ok = true;
    const bench::Paired runs = bench::paired_rounds(
        rounds, [&] { ours = winpatch::sha256_of(bytes); },
        [&] { ok = ok && bcrypt_sha256(algorithm, bytes, system); });
    // Timed apart from the pairs: the portable rounds enter no ratio, so three runs for a median
    // are enough.
    std::vector<double> portableMs;
    for (int round = 0; round < 3; ++round) {
        portableMs.push_back(bench::time_ms([&] {
            winpatch::Sha256 hash(winpatch::Sha256Engine::portable);
            hash.update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            portable = hash.finish();
        }));
    }
    BCryptCloseAlgorithmProvider(algorithm, 0);
    // Timings count only if all three implementations agree on the digest of the same bytes;
    // otherwise a fast but wrong hash could win.
    if (!ok || ours != system || ours != portable) {
        std::printf("FAILED: the digests differ\n");
        std::exit(1);
    }
    // Decimal megabytes, so 64 MiB is about 67.1 MB. The factor 1000 below turns MB per
    // millisecond into MB per second: a 50 ms median prints as 1342 MB/s.
    const double mb = bytes.size() / 1e6;
    std::printf("SHA-256 over 64 MiB, %d paired rounds (processor rounds: %s)\n", rounds,
                winpatch::sha256_uses_processor() ? "yes" : "no");
    std::printf("  CNG (BCrypt):     %s  %.0f MB/s at the median\n",
                bench::spread_text(runs.peer, "%.1f ms").c_str(),
                mb / bench::median(runs.peer) * 1000);
    std::printf("  ours:             %s  %.0f MB/s at the median\n",
                bench::spread_text(runs.ours, "%.1f ms").c_str(),
                mb / bench::median(runs.ours) * 1000);
    std::printf("  portable rounds:  %s  %.0f MB/s at the median\n",
                bench::spread_text(portableMs, "%.1f ms").c_str(),
                mb / bench::median(portableMs) * 1000);
    std::printf("  ratio ours/CNG time: %s (goal <= 1.0)\n",
                bench::spread_text(runs.ratios(), "%.3f").c_str());
}

// The floor of hashing kept files: every file opened, read whole with one buffer, closed.
void read_all(const std::wstring& root, std::vector<uint8_t>& buffer) {
    for (int file = 0; file < clientFiles; ++file) {
        const std::wstring path = root + L"\\" + file_name(file);
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        DWORD got = 0;
        // A successful read of zero bytes marks the end of the file. The caller's 1 MiB buffer
        // exceeds the largest file, so each file takes one read for its data and one that finds
        // the end.
        while (ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) &&
               got != 0) {
        }
        CloseHandle(handle);
    }
}

void kept_file_hashing(const std::wstring& client, uint64_t bytes, int rounds) {
    // Gathers every length present in the tree, duplicates collapsing, as the sizes to look for.
    // The check on held then requires all 5000 files to come back, so the hashing side cannot look
    // fast by passing files over.
    std::set<uint64_t> sizes;
    for_each_file_below(client, [&](const std::string&, const std::wstring&, uint64_t size) {
        sizes.insert(size);
    });
    std::vector<uint8_t> buffer(1u << 20);
    size_t held = 0;
    const bench::Paired runs = bench::paired_rounds(
        rounds, [&] { held = winpatch::hash_held_files(client, sizes).size(); },
        [&] { read_all(client, buffer); });
    if (held != static_cast<size_t>(clientFiles)) {
        std::printf("FAILED: %zu of %d files hashed\n", held, clientFiles);
        std::exit(1);
    }
    std::printf("kept files hashed: %d files, %.1f MB, %d paired rounds\n", clientFiles,
                bytes / 1e6, rounds);
    std::printf("  read alone (one thread):  %s\n",
                bench::spread_text(runs.peer, "%.1f ms").c_str());
    std::printf("  hash_held_files:          %s  %.3f ms per file\n",
                bench::spread_text(runs.ours, "%.1f ms").c_str(),
                bench::median(runs.ours) / clientFiles);
    std::printf("  ratio hashing/reading: %s\n", bench::spread_text(runs.ratios(), "%.3f").c_str());
}

// All three trees lie under the temp folder, because a hard link can only be made within one
// volume.
void take_over(const std::wstring& client, int rounds) {
    const std::wstring ours = scratch(L"kept-ours");
    const std::wstring bare = scratch(L"kept-bare");
    std::vector<std::string> nameText;
    for (int file = 0; file < clientFiles; ++file) {
        nameText.push_back("chunk" + std::to_string(file % clientFolders) + "/part" +
                           std::to_string(file) + ".js");
    }
    // The views point into the strings of nameText, so that vector must be complete before this
    // line and stay unchanged while names is in use.
    const std::vector<std::string_view> names(nameText.begin(), nameText.end());
    bool ok = true;
    // Each round starts from an empty staged folder; clearing it is not timed.
    bench::Paired runs;
    for (int round = 0; round < rounds; ++round) {
        // Both trees must go before each round: CreateHardLinkW fails when the new name already
        // exists, so leftovers would turn ok false.
        delete_tree(ours);
        delete_tree(bare);
        CreateDirectoryW(ours.c_str(), nullptr);
        CreateDirectoryW(bare.c_str(), nullptr);
        const auto run_ours = [&] {
            winpatch::make_folders_for(ours, names);
            for (int file = 0; file < clientFiles; ++file) {
                // The call stands to the left of ok so that it still runs after an earlier
                // failure. With the order swapped, one failure would skip the remaining files and
                // shorten the measured time.
                ok = winpatch::keep_file(client + L"\\" + file_name(file),
                                         ours + L"\\" + file_name(file), false) &&
                     ok;
            }
        };
        const auto run_bare = [&] {
            // Folder creation is inside the timed part here, as make_folders_for is in run_ours,
            // so both sides pay for it.
            for (int folder = 0; folder < clientFolders; ++folder) {
                CreateDirectoryW((bare + L"\\" + folder_name(folder)).c_str(), nullptr);
            }
            for (int file = 0; file < clientFiles; ++file) {
                ok = CreateHardLinkW((bare + L"\\" + file_name(file)).c_str(),
                                     (client + L"\\" + file_name(file)).c_str(), nullptr) &&
                     ok;
            }
        };
        // Alternates which side goes first, so that neither always benefits from file data the
        // other left in the cache.
        if (round % 2 == 0) {
            runs.ours.push_back(bench::time_ms(run_ours));
            runs.peer.push_back(bench::time_ms(run_bare));
        } else {
            runs.peer.push_back(bench::time_ms(run_bare));
            runs.ours.push_back(bench::time_ms(run_ours));
        }
    }
    // Deleting a hard link removes only that name, so clearing the bare tree leaves the client's
    // own files in place.
    delete_tree(ours);
    delete_tree(bare);
    if (!ok) {
        std::printf("FAILED: a file was not taken over\n");
        std::exit(1);
    }
    std::printf("kept files taken over: %d files in %d folders, %d paired rounds\n", clientFiles,
                clientFolders, rounds);
    std::printf("  bare CreateHardLinkW loop:  %s  %.3f ms per file\n",
                bench::spread_text(runs.peer, "%.1f ms").c_str(),
                bench::median(runs.peer) / clientFiles);
    std::printf("  folders, then keep_file:    %s  %.3f ms per file\n",
                bench::spread_text(runs.ours, "%.1f ms").c_str(),
                bench::median(runs.ours) / clientFiles);
    std::printf("  ratio keep_file/bare link: %s (goal <= 1.2)\n",
                bench::spread_text(runs.ratios(), "%.3f").c_str());
}

} // namespace

// write_client must come before the two file measurements, which share its tree. take_over leaves
// the client's names in place, and the tree is deleted only after both are done.
int wmain() {
    hash_speed(9);
    const std::wstring client = scratch(L"kept-client");
    delete_tree(client);
    const uint64_t bytes = write_client(client);
    kept_file_hashing(client, bytes, 7);
    take_over(client, 7);
    delete_tree(client);
    return 0;
}
