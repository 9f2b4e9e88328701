// check_zip_client: what an archive's directory alone says of the client it would install.
#include "transport/zip_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zip_writer.h"

namespace {

// Overrides the announced size after zip_file has filled in the entry, whose content stays one
// byte. Limits of hundreds of MiB can thus be tested with a tiny archive, as the check goes by the
// directory's figures and does not unpack.
ZipTestEntry announcing(std::string name, uint32_t size) {
    ZipTestEntry entry = zip_file(std::move(name), "x");
    entry.uncompressedSize = size;
    return entry;
}

// The total adds up the announced sizes of the names that would be installed: 5 + 3 = 8 for the
// first row, and 5 in the second, where aux.js and ../x are left out with their 6 and 7 bytes. The
// limit is inclusive: 0x10000000 (256 MiB) passes and one byte more is tooLarge. A skipped name is
// not held to it, and a refused name wins over a clash.
TEST(CheckZipClient, Table) {
    const struct {
        const char* what;
        std::vector<ZipTestEntry> entries;
        ZipCheck check;
        uint64_t unpacked; // checked when fine
    } cases[] = {
        {"a client", {zip_file("index.html", "12345"), zip_file("a/b.js", "123")},
         ZipCheck::fine, 8},
        {"left-out names count for nothing",
         {zip_file("index.html", "12345"), zip_file("aux.js", "123456"),
          zip_file("../x", "1234567"), zip_folder("img/")},
         ZipCheck::fine, 5},
        {"a name Windows cannot hold", {zip_file("index.html", "1"), zip_file("img/what?.png", "2")},
         ZipCheck::refusedName, 0},
        {"a control character", {zip_file("index.html", "1"), zip_file("a\x1f", "2")},
         ZipCheck::refusedName, 0},
        {"a name Windows cannot hold beside a clash",
         {zip_file("a.js", "1"), zip_file("A.JS", "2"), zip_file("b<c", "3")},
         ZipCheck::refusedName, 0},
        {"a clash", {zip_file("a.js", "1"), zip_file("A.JS", "2")}, ZipCheck::clash, 0},
        {"an entry at the limit", {announcing("big.bin", 0x10000000u)}, ZipCheck::fine,
         0x10000000u},
        {"an entry over the limit", {announcing("big.bin", 0x10000001u)}, ZipCheck::tooLarge, 0},
        {"an oversized entry that is left out", {announcing("con.bin", 0xFFFFFFFFu)},
         ZipCheck::fine, 0},
    };
    for (const auto& c : cases) {
        const std::string z = build_zip(c.entries);
        // Starts at a value no row expects, so a fine result that should set the total to 0 cannot
        // pass by leaving it untouched.
        uint64_t unpacked = 99;
        EXPECT_EQ(check_zip_client(MemoryBytes(reinterpret_cast<const uint8_t*>(z.data()),
                                               z.size()),
                                   unpacked),
                  c.check)
            << c.what;
        if (c.check == ZipCheck::fine) {
            EXPECT_EQ(unpacked, c.unpacked) << c.what;
        }
    }
    // Long enough to hold the 22-byte end record, so the archive fails for want of that record and
    // not for being too short.
    const std::string damaged(100, '\0');
    uint64_t unpacked = 0;
    EXPECT_EQ(check_zip_client(MemoryBytes(reinterpret_cast<const uint8_t*>(damaged.data()),
                                           damaged.size()),
                               unpacked),
              ZipCheck::damaged);
}

} // namespace
