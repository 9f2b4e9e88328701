// The launcher's own rules, run on Linux by the publishing tools: the archive and file list that
// tools/publish_patch.py is about to publish are judged by the same pure code that a launcher
// uses when it downloads and installs them, so that the tools cannot publish a client that a
// player's launcher refuses or installs differently. tools/check_host.py reads what a host
// serves with it.
//
//   publish_check client ARCHIVE LIST VERSION   one line "NAME: what the launcher does" for each
//                                               refusal; exit 0 when there is none, 1 otherwise
//   publish_check newest LIST_URL FILE          the newest entry of a patch list as the launcher
//                                               picks it and the URLs it fetches for it:
//                                               "version N", "archive URL", "archive-sig URL",
//                                               "files URL", "files-sig URL"; or exit 1
//   publish_check versions LIST_URL FILE        every version a patch list names, as the
//                                               launcher reads it: "version N" a line, in order
//   publish_check rollout FILE                  a rollout file as the launcher reads it, in the
//                                               form the launcher writes it; or exit 1
//   publish_check files FILE                    a file list as the launcher reads it:
//                                               "version N", "archive SIZE SHA256" and one
//                                               "span OFFSET LENGTH" per entry; or exit 1
//   publish_check signature FILE                a signature file as the launcher decodes it: the
//                                               hex of r||s; or exit 1
//   publish_check keys SETTING                  the usable keys of a signing key setting, one hex
//                                               X||Y a line
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "transport/zip_directory.h"
#include "transport/zip_installed.h"
#include "transport/zip_names.h"
#include "transport/zip_reader.h"
#include "updater/client_complete.h"
#include "updater/file_list.h"
#include "updater/patch_list.h"
#include "updater/patch_signature.h"
#include "updater/rollout_file.h"
#include "updater/server_manifest.h"
#include "updater/update_keys.h"

namespace {

bool read_file(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: publish_check client ARCHIVE LIST VERSION | newest LIST_URL FILE "
                         "| versions LIST_URL FILE | rollout FILE | files FILE | signature FILE "
                         "| keys SETTING\n");
    return 2;
}

std::string base_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct Judged {
    std::vector<std::string> refusals;
    std::vector<std::string> names; // accepted file names, in archive order
    std::vector<ZipName> keys;      // their windows_name_key, same order
};

void refuse(Judged& judged, const std::string& name, const std::string& rule) {
    judged.refusals.push_back(name + ": " + rule);
}

// The smallest count of leading names that clash (zip_names_clash), when the whole set does.
size_t first_clashing_prefix(const std::vector<ZipName>& keys) {
    size_t low = 1;
    size_t high = keys.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (zip_names_clash(std::vector<ZipName>(keys.begin(), keys.begin() + middle))) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

// Names the two entries that the launcher's clash rule finds: the last name of the first
// clashing prefix, and the first name before it that clashes with it.
void refuse_clash(Judged& judged) {
    const size_t end = first_clashing_prefix(judged.keys);
    const size_t culprit = end - 1;
    size_t partner = 0;
    while (partner < culprit &&
           !zip_names_clash({judged.keys[partner], judged.keys[culprit]})) {
        ++partner;
    }
    const std::string& a = judged.names[partner];
    const std::string& b = judged.names[culprit];
    if (judged.keys[partner].key == judged.keys[culprit].key) {
        refuse(judged, b, "one file on Windows with " + a + " (the launcher installs nothing)");
        return;
    }
    const bool aHoldsB = judged.keys[culprit].key.compare(0, judged.keys[partner].key.size(),
                                                          judged.keys[partner].key) == 0;
    refuse(judged, aHoldsB ? a : b,
           "a file where " + (aHoldsB ? b : a) +
               " needs a folder of that name on Windows (the launcher installs nothing)");
}

void judge_entries(const MemoryBytes& archive, const std::string& archiveName, Judged& judged) {
    const bool walked = walk_zip_directory(
        archive, nullptr,
        [&](uint32_t, uint32_t, const ZipEntry& entry, const std::string& name, bool accepted) {
            const std::string raw(entry.name);
            if (entry.nameRefused) {
                refuse(judged, raw, "a name no Windows file can have (the launcher refuses the "
                                    "archive)");
                return ZipVisit::next;
            }
            if (!accepted) {
                refuse(judged, raw, "a name Windows opens as another file or a device (the "
                                    "launcher leaves it out)");
                return ZipVisit::next;
            }
            if (name != raw) {
                refuse(judged, raw, "the launcher installs it as " + name);
            }
            if (entry.uncompressedSize > maxInflatedEntryBytes) {
                refuse(judged, name,
                       std::to_string(entry.uncompressedSize) + " bytes, above the " +
                           std::to_string(maxInflatedEntryBytes) +
                           " an entry may hold (the launcher refuses the archive)");
            }
            if (!entry.isDirectory) {
                judged.names.push_back(name);
                judged.keys.push_back({windows_name_key(name), false});
            }
            return ZipVisit::next;
        });
    if (!walked) {
        refuse(judged, archiveName,
               "the launcher cannot read this archive's directory (more than 65535 entries, or "
               "4 GiB or more)");
    } else if (zip_names_clash(judged.keys)) {
        refuse_clash(judged);
    }
}

// The client as it is installed: found at the top (no lift of a nested dist folder), with the
// version it is published as and complete.
void judge_installed(const MemoryBytes& archive, const std::string& archiveName, int32_t version,
                     Judged& judged) {
    std::string text;
    if (read_installed_entry(archive, "index.html", text) == InstalledEntry::missing) {
        refuse(judged, "index.html", "missing (the launcher refuses a client without one)");
        return;
    }
    const std::string topIndex = windows_name_key("index.html");
    std::vector<std::string> topLevel;
    bool indexAtTop = false;
    for (size_t i = 0; i < judged.names.size(); ++i) {
        if (judged.names[i].find('/') == std::string::npos) {
            topLevel.push_back(judged.names[i]);
            indexAtTop = indexAtTop || judged.keys[i].key == topIndex;
        }
    }
    if (!indexAtTop) {
        refuse(judged, "dist/index.html",
               "with no index.html at the top the launcher lifts dist/ to the top and installs "
               "the client differently (publish the dist folder itself)");
        return;
    }
    int32_t said = 0;
    if (read_installed_entry(archive, "version.txt", text) != InstalledEntry::found ||
        !winpatch::leading_number(text, said)) {
        refuse(judged, "version.txt", "names no version (the launcher cannot tell what it holds)");
    } else if (said != version) {
        refuse(judged, "version.txt",
               "names version " + std::to_string(said) + ", not " + std::to_string(version) +
                   " (a launcher with signing keys refuses the archive)");
    }
    if (!winpatch::client_files_complete(topLevel)) {
        refuse(judged, archiveName,
               "no .wasm module or no script besides shell.js, gpu-diagnostics.js and "
               "asset-metrics.js beside it at the top (the launcher refuses an incomplete "
               "client)");
    }
}

void judge_list(const std::string& text, const std::string& listName, size_t entries,
                Judged& judged) {
    winpatch::FileList list;
    if (text.size() > winpatch::maxFileListBytes) {
        refuse(judged, listName,
               std::to_string(text.size()) + " bytes, above the " +
                   std::to_string(winpatch::maxFileListBytes) +
                   " a launcher takes (it fetches the whole archive instead)");
    } else if (!winpatch::parse_file_list(text, list) && judged.refusals.empty()) {
        // The limit a name most often breaks is told by name.
        bool named = false;
        for (const std::string& name : judged.names) {
            if (name.size() > winpatch::maxFileListNameBytes) {
                refuse(judged, name,
                       "a name of " + std::to_string(name.size()) +
                           " bytes; the file list takes names of at most " +
                           std::to_string(winpatch::maxFileListNameBytes) +
                           " (the launcher fetches the whole archive instead)");
                named = true;
            }
        }
        if (!named) {
            refuse(judged, listName,
                   "the launcher refuses this file list of " + std::to_string(entries) +
                       " entries (it fetches the whole archive instead)");
        }
    }
}

int check_client(const char* archivePath, const char* listPath, const char* versionText) {
    std::string bytes;
    std::string list;
    int32_t version = 0;
    if (!read_file(archivePath, bytes) || !read_file(listPath, list) ||
        !winpatch::leading_number(versionText, version)) {
        return usage();
    }
    const MemoryBytes archive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Judged judged;
    judge_entries(archive, base_name(archivePath), judged);
    if (judged.refusals.empty()) {
        judge_installed(archive, base_name(archivePath), version, judged);
    }
    judge_list(list, base_name(listPath), judged.names.size(), judged);
    for (const std::string& line : judged.refusals) {
        std::printf("%s\n", line.c_str());
    }
    return judged.refusals.empty() ? 0 : 1;
}

int newest(const char* listUrl, const char* path) {
    std::string text;
    winpatch::PatchEntry entry;
    if (!read_file(path, text) || !winpatch::parse_patch_list(listUrl, text, entry)) {
        return 1;
    }
    const std::string list = winpatch::file_list_url(entry.url);
    std::printf("version %d\narchive %s\narchive-sig %s\nfiles %s\nfiles-sig %s\n", entry.version,
                entry.url.c_str(), winpatch::signature_url(entry.url).c_str(), list.c_str(),
                winpatch::signature_url(list).c_str());
    return 0;
}

int versions(const char* listUrl, const char* path) {
    std::string text;
    if (!read_file(path, text)) {
        return 1;
    }
    for (const winpatch::PatchEntry& entry : winpatch::parse_patch_entries(listUrl, text)) {
        std::printf("version %d\n", entry.version);
    }
    return 0;
}

int rollout(const char* path) {
    std::string text;
    winpatch::RolloutFile file;
    if (!read_file(path, text) || !winpatch::parse_rollout_file(text, file)) {
        return 1;
    }
    std::printf("%s", winpatch::format_rollout_file(file).c_str());
    return 0;
}

void print_hex(const uint8_t* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        std::printf("%02x", bytes[i]);
    }
    std::printf("\n");
}

int signature(const char* path) {
    std::string text;
    winpatch::PatchSignature decoded{};
    if (!read_file(path, text) || text.size() > winpatch::maxSignatureFileBytes ||
        !winpatch::decode_patch_signature(text, decoded)) {
        return 1;
    }
    print_hex(decoded.data(), decoded.size());
    return 0;
}

int keys(const char* setting) {
    for (const winpatch::UpdateKey& key : winpatch::parse_update_keys(setting)) {
        print_hex(key.data(), key.size());
    }
    return 0;
}

int files(const char* path) {
    std::string text;
    winpatch::FileList list;
    if (!read_file(path, text) || !winpatch::parse_file_list(text, list)) {
        return 1;
    }
    std::printf("version %d\narchive %llu %s\n", list.version,
                static_cast<unsigned long long>(list.archiveSize),
                winpatch::sha256_hex(list.archiveSha256).c_str());
    for (const winpatch::FileListEntry& entry : list.entries) {
        std::printf("span %llu %llu\n", static_cast<unsigned long long>(entry.spanOffset),
                    static_cast<unsigned long long>(entry.spanLength));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "client" && argc == 5) {
        return check_client(argv[2], argv[3], argv[4]);
    }
    if (mode == "newest" && argc == 4) {
        return newest(argv[2], argv[3]);
    }
    if (mode == "versions" && argc == 4) {
        return versions(argv[2], argv[3]);
    }
    if (mode == "rollout" && argc == 3) {
        return rollout(argv[2]);
    }
    if (mode == "files" && argc == 3) {
        return files(argv[2]);
    }
    if (mode == "signature" && argc == 3) {
        return signature(argv[2]);
    }
    if (mode == "keys" && argc == 3) {
        return keys(argv[2]);
    }
    return usage();
}
