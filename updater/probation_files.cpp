#include "updater/probation_files.h"

#include <windows.h>

#include <algorithm>

#include "app/file_util.h"
#include "app/text_convert.h"

namespace winpatch {

namespace {

// Records are a few dozen bytes; anything larger is not one of ours.
constexpr size_t maxRecordBytes = 4096;

std::wstring held_path(const std::wstring& dataRoot) {
    return join_path(dataRoot, L"\\held_versions.txt");
}

// False for a missing path or a folder, before any attempt to open it.
bool read_small_file(const std::wstring& path, std::string& text) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    return read_whole_file(path, text);
}

} // namespace

std::wstring probation_record_path(const std::wstring& dataRoot) {
    return join_path(dataRoot, L"\\probation.txt");
}

std::wstring previous_client_dir(const std::wstring& dataRoot) {
    return join_path(dataRoot, L"\\dist_prev");
}

RecordRead read_probation(const std::wstring& dataRoot, ProbationRecord& record) {
    const std::wstring path = probation_record_path(dataRoot);
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return RecordRead::absent;
    }
    std::string text;
    if (!read_small_file(path, text) || text.size() > maxRecordBytes ||
        !parse_probation(text, record)) {
        return RecordRead::damaged;
    }
    return RecordRead::read;
}

bool write_probation(const std::wstring& dataRoot, const ProbationRecord& record) {
    return replace_file(probation_record_path(dataRoot), format_probation(record));
}

void remove_probation(const std::wstring& dataRoot) {
    delete_tree(probation_record_path(dataRoot));
    delete_tree(probation_record_path(dataRoot) + L".tmp");
}

bool version_held(const std::wstring& dataRoot, int32_t version) {
    std::string text;
    if (!read_small_file(held_path(dataRoot), text)) {
        return false;
    }
    const std::vector<int32_t> held = parse_held_versions(text);
    return std::find(held.begin(), held.end(), version) != held.end();
}

bool hold_version(const std::wstring& dataRoot, int32_t version) {
    std::string text;
    // The result is ignored on purpose: with no list yet, text stays empty and the file is created
    // holding just this version.
    read_small_file(held_path(dataRoot), text);
    return replace_file(held_path(dataRoot),
                        format_held_versions(with_held_version(parse_held_versions(text), version)));
}

} // namespace winpatch
