/*
 * Does the disk work of a differential update: hashes the files of a folder, links or copies them
 * to new places, and stores the delta record. hash_held_files walks the folder and passes files of
 * a wanted size to hash_file; the list it returns is in the form plan_delta matches by content.
 */
#include "updater/delta_files.h"

#include <windows.h>

#include "app/file_util.h"
#include "app/scoped_handle.h"
#include "app/text_convert.h"

namespace winpatch {

namespace {

constexpr DWORD hashPieceBytes = 1u << 20;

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
    // Sharing reads only keeps other programs from opening the file for writing while it is
    // hashed; one that already has it open for writing makes this open fail.
    ScopedFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        return false;
    }
    std::string buffer(hashPieceBytes, '\0');
    Sha256 hash;
    size = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), buffer.data(), hashPieceBytes, &got, nullptr)) {
            return false;
        }
        // A successful read of zero bytes is the end of the file. `digest` is set only after it,
        // while `size` has already changed when a read fails.
        if (got == 0) {
            break;
        }
        hash.update(reinterpret_cast<const uint8_t*>(buffer.data()), got);
        size += got;
    }
    digest = hash.finish();
    return true;
}

std::vector<HeldFile> hash_held_files(const std::wstring& folder, const std::set<uint64_t>& sizes) {
    std::vector<HeldFile> held;
    for_each_file_below(folder, [&](const std::string& relative, const std::wstring& path,
                                    uint64_t size) {
        HeldFile file;
        // The listed size is tested first, so a file of another size is not even opened. The count
        // from hashing must then agree with it, which drops a file that changed length in between.
        if (sizes.count(size) != 0 && hash_file(path, file.size, file.sha256) &&
            file.size == size) {
            file.name = relative;
            held.push_back(std::move(file));
        }
    });
    return held;
}

bool keep_file(const std::wstring& from, const std::wstring& to, bool rewritten) {
    const size_t slash = to.find_last_of(L'\\');
    if (slash != std::wstring::npos && !create_directories(to.substr(0, slash))) {
        return false;
    }
    // CreateHardLinkW fails on an existing name. CopyFileW would write through an old link into
    // the file that shares it, so the name is removed before either.
    DeleteFileW(to.c_str());
    // A write through one link of a file changes every link: the installed file with it.
    return (!rewritten && CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) ||
           CopyFileW(from.c_str(), to.c_str(), FALSE);
}

bool write_delta_record(const std::wstring& path, const DeltaRecord& record) {
    return replace_file(path, format_delta_record(record));
}

bool read_delta_record(const std::wstring& path, DeltaRecord& record) {
    std::string text;
    return read_whole_file(path, text) && parse_delta_record(text, record);
}

} // namespace winpatch
