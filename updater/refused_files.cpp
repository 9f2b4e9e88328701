#include "updater/refused_files.h"

#include "app/file_util.h"
#include "app/launcher_log.h"
#include "app/text_convert.h"

namespace winpatch {

namespace {

// A record is a few hundred bytes; anything larger is not one of ours.
constexpr size_t maxRecordBytes = 4096;

std::wstring record_path(const std::wstring& dataRoot) {
    return join_path(dataRoot, L"\\refused_version.txt");
}

bool read_refusal(const std::wstring& dataRoot, RefusedUpdate& record) {
    const std::wstring path = record_path(dataRoot);
    std::string text;
    return is_regular_file(path) && read_whole_file(path, text) && text.size() <= maxRecordBytes &&
           parse_refused_update(text, record);
}

} // namespace

bool refusal_skips(const std::wstring& dataRoot, const PatchEntry& entry,
                   const std::string& identity) {
    RefusedUpdate record;
    if (identity.empty() || !read_refusal(dataRoot, record) ||
        !refusal_names(record, entry.version, identity)) {
        return false;
    }
    log_line("patch_worker: skipped refused name=" + entry.file_name + " reason=" + record.reason);
    return true;
}

void remember_refusal(const std::wstring& dataRoot, const PatchEntry& entry, Refusal refusal,
                      const std::string& identity) {
    if (identity.empty()) {
        return;
    }
    RefusedUpdate record;
    record.version = entry.version;
    record.name = entry.file_name;
    record.reason = refusal_reason(refusal);
    record.identity = identity;
    replace_file(record_path(dataRoot), format_refused_update(record));
}

void log_refusal(const PatchEntry& entry, Refusal refusal) {
    log_line("patch_worker: refused name=" + entry.file_name + " reason=" +
             refusal_reason(refusal));
}

void forget_refusal(const std::wstring& dataRoot, int32_t installedVersion) {
    RefusedUpdate record;
    const std::wstring path = record_path(dataRoot);
    if (is_regular_file(path) &&
        (!read_refusal(dataRoot, record) || refusal_outdated(record, installedVersion))) {
        delete_tree(path);
    }
}

} // namespace winpatch
