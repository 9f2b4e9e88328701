#include "updater/installed_record.h"

#include "app/decimal_number.h"
#include "app/text_util.h"

namespace winpatch {

namespace {

constexpr std::string_view header = "varnholt-installed 1\n";

// Digits without leading zeros (the form decimal_u64 writes).
bool parse_number(std::string_view text, uint64_t& value) {
    return (text.size() == 1 || (!text.empty() && text[0] != '0')) &&
           parse_decimal(text, UINT64_MAX, value);
}

bool parse_file_line(std::string_view line, std::string& name, InstalledFile& file) {
    std::string_view keyword, hash, size, time;
    if (!take_until(line, ' ', keyword) || keyword != "file" || !take_until(line, ' ', hash) ||
        !take_until(line, ' ', size) || !take_until(line, ' ', time) || line.empty()) {
        return false;
    }
    name = std::string(line);
    return parse_sha256_hex(hash, file.sha256) && parse_number(size, file.size) &&
           parse_number(time, file.writeTime);
}

} // namespace

std::string format_installed_record(const InstalledRecord& record) {
    std::string text(header);
    text += "version " + decimal(record.version) + "\n";
    for (const auto& [name, file] : record.files) {
        text += "file " + sha256_hex(file.sha256) + " " + decimal_u64(file.size) + " " +
                decimal_u64(file.writeTime) + " " + name + "\n";
    }
    return text;
}

bool parse_installed_record(std::string_view text, InstalledRecord& record) {
    if (!text.starts_with(header)) {
        return false;
    }
    text.remove_prefix(header.size());
    InstalledRecord parsed;
    std::string_view line;
    if (!take_until(text, '\n', line) || !line.starts_with("version ") ||
        !parse_short_decimal(line.substr(8), parsed.version)) {
        return false;
    }
    while (!text.empty()) {
        std::string name;
        InstalledFile file;
        if (!take_until(text, '\n', line) || !parse_file_line(line, name, file) ||
            !parsed.files.emplace(std::move(name), file).second) {
            return false;
        }
    }
    record = std::move(parsed);
    return true;
}

bool vouched_digest(const InstalledRecord& record, int32_t installedVersion,
                    std::string_view name, uint64_t size, uint64_t writeTime,
                    Sha256Digest& digest) {
    if (record.version != installedVersion) {
        return false;
    }
    const auto found = record.files.find(name);
    if (found == record.files.end() || found->second.size != size ||
        found->second.writeTime != writeTime) {
        return false;
    }
    digest = found->second.sha256;
    return true;
}

} // namespace winpatch
