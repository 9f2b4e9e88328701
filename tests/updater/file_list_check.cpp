// Reads a published archive and its file list with the updater's own parsing and checks that
// they agree, for publish_test.py.
//   file_list_check <archive> <file list>
// Prints "entries <n> archive <size>" and ends with 0 when every entry of the archive is listed
// once, in archive order, with the span of its local header and data, its size and the SHA-256
// of its content, and the list's archive size and hash are the archive's; else prints what
// differs and ends with 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "transport/zip_directory.h"
#include "updater/delta_entry.h"
#include "updater/file_list.h"

namespace {

bool read_file(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

int fail(const std::string& what) {
    std::printf("%s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string archive;
    std::string text;
    if (argc != 3 || !read_file(argv[1], archive) || !read_file(argv[2], text)) {
        return fail("usage: file_list_check <archive> <file list>");
    }
    winpatch::FileList list;
    if (!winpatch::parse_file_list(text, list)) {
        return fail("the file list does not parse");
    }
    if (list.archiveSize != archive.size() || list.archiveSha256 != winpatch::sha256_of(archive)) {
        return fail("archive size or hash differ");
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(archive.data());
    size_t index = 0;
    std::string problem;
    std::string content;
    const bool walked = walk_zip_directory(
        bytes, archive.size(), nullptr,
        [&](uint32_t, uint32_t, const ZipEntry& entry, const std::string& name, bool accepted) {
            if (!accepted && !entry.nameRefused) {
                return ZipVisit::next; // left out of the client, and of the list
            }
            if (!accepted || index >= list.entries.size()) {
                problem = "entry not listed: " + name;
                return ZipVisit::fail;
            }
            const winpatch::FileListEntry& listed = list.entries[index++];
            const uint8_t* data = nullptr;
            if (!zip_entry_data(bytes, archive.size(), entry, data)) {
                problem = "entry data out of bounds: " + name;
                return ZipVisit::fail;
            }
            const uint64_t end = static_cast<uint64_t>(data - bytes) + entry.compressedSize;
            if (listed.name != name || listed.spanOffset != entry.localHeaderOffset ||
                listed.spanOffset + listed.spanLength != end ||
                listed.size != entry.uncompressedSize) {
                problem = "name, span or size differ: " + name;
                return ZipVisit::fail;
            }
            if (!winpatch::unpack_span_entry(
                    listed, std::string_view(archive).substr(listed.spanOffset, listed.spanLength),
                    content)) {
                problem = "content or hash differ: " + name;
                return ZipVisit::fail;
            }
            return ZipVisit::next;
        });
    if (!walked) {
        return fail(problem.empty() ? "the archive does not walk" : problem);
    }
    if (index != list.entries.size()) {
        return fail("listed entries missing from the archive");
    }
    std::printf("entries %zu archive %llu\n", index,
                static_cast<unsigned long long>(list.archiveSize));
    return 0;
}
