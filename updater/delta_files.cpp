#include "updater/delta_files.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <unordered_map>

#include "app/file_util.h"
#include "app/scoped_handle.h"
#include "app/text_convert.h"

namespace winpatch {

namespace {

constexpr DWORD hashPieceBytes = 1u << 20;

// Below this many files to hash one thread does it all; above, a few share them, each file whole
// on one thread. More threads than this gain nothing: the reads then wait for the disk.
constexpr size_t filesPerThread = 64;
constexpr unsigned maxHashThreads = 4;

// One piece buffer per thread, made at its first file and reused for every file after it.
uint8_t* piece_buffer() {
    thread_local std::unique_ptr<uint8_t[]> buffer(new uint8_t[hashPieceBytes]);
    return buffer.get();
}

struct HashCandidate {
    std::string name;
    std::wstring path;
    uint64_t size = 0;
    uint64_t writeTime = 0;
};

// Runs `work(i)` for every i below `count`, over up to `threads` threads (this one among them).
template <typename Work> void share_out(size_t count, unsigned threads, const Work& work) {
    std::atomic<size_t> next{0};
    const auto run = [&] {
        for (size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < threads; ++t) {
            helpers.emplace_back(run);
        }
    } catch (...) {
        // No more threads to be had: those started and this one share the work.
    }
    run();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

} // namespace

std::wstring entry_path(const std::wstring& folder, const std::string& name) {
    std::wstring relative = utf8_to_wide(name);
    for (wchar_t& c : relative) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return join_path(folder, L"\\" + relative);
}

bool hash_file(const std::wstring& path, uint64_t& size, Sha256Digest& digest) {
    ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        return false;
    }
    uint8_t* buffer = piece_buffer();
    Sha256 hash;
    size = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer, hashPieceBytes, &got, nullptr)) {
            return false;
        }
        if (got == 0) {
            break;
        }
        hash.update(buffer, got);
        size += got;
    }
    digest = hash.finish();
    return true;
}

std::vector<HeldFile> hash_held_files(const std::wstring& folder, const std::set<uint64_t>& sizes,
                                      const InstalledRecord& installed, int32_t installedVersion) {
    std::vector<HashCandidate> candidates;
    for_each_stamped_file_below(folder, [&](const std::string& relative, const std::wstring& path,
                                            uint64_t size, uint64_t writeTime) {
        if (sizes.count(size) != 0) {
            candidates.push_back({relative, path, size, writeTime});
        }
    });
    std::vector<HeldFile> hashed(candidates.size());
    std::vector<char> whole(candidates.size(), 0);
    const unsigned threads = static_cast<unsigned>(std::min<size_t>(
        {candidates.size() / filesPerThread + 1, maxHashThreads,
         std::max(1u, std::thread::hardware_concurrency())}));
    share_out(candidates.size(), threads, [&](size_t i) {
        HeldFile& file = hashed[i];
        const HashCandidate& candidate = candidates[i];
        if (vouched_digest(installed, installedVersion, candidate.name, candidate.size,
                           candidate.writeTime, file.sha256)) {
            file.size = candidate.size;
            whole[i] = 1;
            return;
        }
        whole[i] = hash_file(candidate.path, file.size, file.sha256) && file.size == candidate.size;
    });
    std::vector<HeldFile> held;
    held.reserve(candidates.size());
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (whole[i] != 0) {
            hashed[i].name = std::move(candidates[i].name);
            held.push_back(std::move(hashed[i]));
        }
    }
    return held;
}

bool keep_file(const std::wstring& from, const std::wstring& to, bool rewritten) {
    // The usual case costs the link alone: its folder is there (an earlier entry made it) and
    // nothing is in its place. Only when that fails are the parents made and an older file
    // removed.
    if (!rewritten && CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) {
        return true;
    }
    const size_t slash = to.find_last_of(L'\\');
    if (slash != std::wstring::npos && !create_directories(to.substr(0, slash))) {
        return false;
    }
    DeleteFileW(to.c_str());
    // A write through one link of a file changes every link: the installed file with it.
    return (!rewritten && CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) ||
           CopyFileW(from.c_str(), to.c_str(), FALSE);
}

InstalledRecord record_installed_files(const std::wstring& distDir, const FileList& list,
                                       bool (*rewritten)(const std::string& name)) {
    std::unordered_map<std::string_view, const FileListEntry*> listed;
    listed.reserve(list.entries.size());
    for (const FileListEntry& entry : list.entries) {
        if (!rewritten(entry.name)) {
            listed.emplace(entry.name, &entry);
        }
    }
    InstalledRecord record;
    record.version = list.version;
    for_each_stamped_file_below(distDir, [&](const std::string& relative, const std::wstring&,
                                             uint64_t size, uint64_t writeTime) {
        const auto found = listed.find(relative);
        if (found != listed.end() && found->second->size == size) {
            record.files.emplace(relative, InstalledFile{size, writeTime, found->second->sha256});
        }
    });
    return record;
}

void make_folders_for(const std::wstring& root, const std::vector<std::string_view>& names) {
    // A folder sorts before every name below it.
    std::set<std::string_view> folders;
    for (const std::string_view name : names) {
        for (size_t slash = name.find('/'); slash != std::string_view::npos;
             slash = name.find('/', slash + 1)) {
            folders.insert(name.substr(0, slash));
        }
    }
    for (const std::string_view folder : folders) {
        // One that cannot be made is left to keep_file, which makes the parents it needs.
        CreateDirectoryW(entry_path(root, std::string(folder)).c_str(), nullptr);
    }
}

bool write_installed_record(const std::wstring& path, const InstalledRecord& record) {
    return replace_file(path, format_installed_record(record));
}

bool read_installed_record(const std::wstring& path, InstalledRecord& record) {
    std::string text;
    return read_whole_file(path, text) && parse_installed_record(text, record);
}

bool write_delta_record(const std::wstring& path, const DeltaRecord& record) {
    return replace_file(path, format_delta_record(record));
}

bool read_delta_record(const std::wstring& path, DeltaRecord& record) {
    std::string text;
    return read_whole_file(path, text) && parse_delta_record(text, record);
}

} // namespace winpatch
