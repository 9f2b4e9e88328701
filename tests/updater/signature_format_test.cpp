/*
 * Checks text formats of the update signing code from tables: base64, the list of public keys, the
 * signature file's text and the URL it is fetched from. No signature is verified here; keys and
 * signatures are judged by length, encoding and numeric range, and keys also as curve points.
 * Expected key and signature bytes come from running the same base64 decoder through decoded(), so
 * a fault reported by Base64Decode also puts the key and signature results in doubt.
 */
#include <gtest/gtest.h>

#include <string>

#include "updater/base64.h"
#include "updater/patch_signature.h"
#include "updater/update_keys.h"

namespace {

// Points of P-256: the base point G, -G, 2G and (5, y), written as the build setting writes keys.
constexpr const char* keyG =
    "axfR8uEsQkf4vOblY6RA8ncDfYEt6zOg9KE5RdiYwpZP40Li/hp/m47n60p8D54WK84zV2sxXs7LtkBoN79R9Q==";
// Has the same X half as keyG and differs only in Y, so the parser has to keep both halves to
// return the right key.
constexpr const char* keyMinusG =
    "axfR8uEsQkf4vOblY6RA8ncDfYEt6zOg9KE5RdiYwpawHL0cAeWAZXEYFLWD8GHp1DHMqZTOoTE0Sb+XyECuCg==";
constexpr const char* key2G =
    "fPJ7GI0DT36KUjgDBLUaw8CJaeJ38hs1pgtI/EdmmXgHd1UQ247QQCk9msafdDDbun2t5jzpgimeBLedInhz0Q==";
constexpr const char* keyX5 =
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAVFkkO5qlgYBv6RO86ZgXreEcpQPGTZo8UzQVwIMkj7zA==";
// Not keys: G with y + 1; (5 + p, y), which is (5, y) modulo p; (0, 0); G as 04||X||Y (65 bytes).
constexpr const char* offCurve =
    "axfR8uEsQkf4vOblY6RA8ncDfYEt6zOg9KE5RdiYwpZP40Li/hp/m47n60p8D54WK84zV2sxXs7LtkBoN79R9g==";
constexpr const char* xNotBelowP =
    "/////wAAAAEAAAAAAAAAAAAAAAEAAAAAAAAAAAAAAARFkkO5qlgYBv6RO86ZgXreEcpQPGTZo8UzQVwIMkj7zA==";
constexpr const char* zeroPoint =
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==";
// 65 bytes encode to 88 characters, as 64 bytes do, so the text length can't tell this form from a
// bare X||Y; the decoded length must.
constexpr const char* uncompressedG =
    "BGsX0fLhLEJH+Lzm5WOkQPJ3A32BLeszoPShOUXYmMKWT+NC4v4af5uO5+tKfA+eFivOM1drMV7Oy7ZAaDe/UfU=";

// Signatures r||s: (1, n-1), (0, 5), (5, n), (2^256-1, 5); 63 and 65 bytes of 01.
constexpr const char* sigInRange =
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAH/////AAAAAP//////////vOb6racXnoTzucrC/GMlUA==";
constexpr const char* sigRZero =
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABQ==";
// r and s must each lie in 1 to n-1, n being the order of the group. sigInRange holds the greatest
// s allowed; this one is a single step above it.
constexpr const char* sigSIsOrder =
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAX/////AAAAAP//////////vOb6racXnoTzucrC/GMlUQ==";
constexpr const char* sigRAllOnes =
    "//////////////////////////////////////////8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAABQ==";
constexpr const char* sig63 =
    "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEB";
constexpr const char* sig65 =
    "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=";

// EXPECT_TRUE rather than ASSERT_TRUE: the fatal form returns without a value and would not
// compile in a function that returns a string.
std::string decoded(const char* text) {
    std::string out;
    EXPECT_TRUE(winpatch::base64_decode(text, out)) << text;
    return out;
}

} // namespace

// Only the canonical encoding is accepted. "Zg==" and "Zh==" carry the same eight data bits, but g
// is 100000 and h is 100001, so the second leaves a bit set in the four that padding discards.
TEST(Base64Decode, Table) {
    struct Case {
        const char* text;
        bool ok;
        const char* bytes;
    } cases[] = {
        {"", true, ""},
        {"Zg==", true, "f"},
        {"Zm8=", true, "fo"},
        {"Zm9v", true, "foo"},
        {"Zm9vYmFy", true, "foobar"},
        {"+/+/", true, "\xfb\xff\xbf"},
        {"Zh==", false, ""},       // padding bits set
        {"Zm9=", false, ""},       // padding bits set
        {"Zg=", false, ""},        // not a multiple of four
        {"Zg", false, ""},
        {"Z===", false, ""},
        {"====", false, ""},
        {"Zg==Zg==", false, ""},   // padding before the end
        {"Z=g=", false, ""},
        {"Zm 9v", false, ""},
        {"Zm9v\n", false, ""},
        {"-_8=", false, ""},       // URL-safe alphabet
        {"Zm9\x80", false, ""},
    };
    for (const Case& c : cases) {
        // The old content shows that a successful decode replaces the output instead of appending
        // to it; for "" the result must be empty.
        std::string out = "stale";
        EXPECT_EQ(winpatch::base64_decode(c.text, out), c.ok) << c.text;
        // After a refusal the output is left unchecked, so callers can't take from this test that
        // it is cleared or kept.
        if (c.ok) {
            EXPECT_EQ(out, c.bytes) << c.text;
        }
    }
}

// Only separators and white space count as no keys. Any other text requires signing even if no key
// can be read from it, so a mistyped key does not turn signing off.
TEST(UpdateKeys, SigningRequired) {
    EXPECT_FALSE(winpatch::signing_required(""));
    EXPECT_FALSE(winpatch::signing_required(" , ,\r\n\t"));
    EXPECT_TRUE(winpatch::signing_required("x"));
    EXPECT_TRUE(winpatch::signing_required(keyG));
}

// Entries are judged one by one: a bad one is dropped, the usable ones around it stay in their
// order, and empty entries are ignored.
TEST(UpdateKeys, ParseTable) {
    struct Case {
        std::string setting;
        std::vector<const char*> keys;
    } cases[] = {
        {"", {}},
        {keyG, {keyG}},
        {std::string(keyG) + "," + key2G, {keyG, key2G}},
        {std::string(" ") + keyMinusG + " ,\n\t" + keyX5 + "\r\n", {keyMinusG, keyX5}},
        {std::string(keyG) + ",," + key2G + ",", {keyG, key2G}},
        {offCurve, {}},
        {xNotBelowP, {}},
        {zeroPoint, {}},
        {uncompressedG, {}},
        {std::string(keyG).substr(0, 86), {}},
        {std::string(keyG) + "A", {}},
        {std::string(offCurve) + "," + keyG + ",junk!," + key2G, {keyG, key2G}},
    };
    for (const Case& c : cases) {
        const std::vector<winpatch::UpdateKey> keys = winpatch::parse_update_keys(c.setting);
        // Must stop the test on a mismatch, because the loop below indexes c.keys by the size of
        // the parsed list.
        ASSERT_EQ(keys.size(), c.keys.size()) << c.setting;
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(std::string(keys[i].begin(), keys[i].end()), decoded(c.keys[i]))
                << c.setting;
        }
    }
}

// A single line end, LF or CR LF, may follow the base64 text; other white space is refused. "junk"
// is itself valid base64, so that row decodes to 3 + 64 = 67 bytes and fails on length, not on its
// characters.
TEST(PatchSignature, DecodeTable) {
    const std::string good = sigInRange;
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {good, true},
        {good + "\n", true},
        {good + "\r\n", true},
        {good + "\n\n", false},
        {good + "\r", false},
        {" " + good, false},
        {good + " ", false},
        {good.substr(0, 86) + "=", false},
        {"junk" + good, false},
        {good.substr(0, 44) + "*" + good.substr(45), false},
        {sigRZero, false},
        {sigSIsOrder, false},
        {sigRAllOnes, false},
        {sig63, false},
        {sig65, false},
        {decoded(sigInRange), false}, // the raw 64 bytes, not their base64
        {good + std::string(300, '\n'), false},
        {"", false},
    };
    for (const Case& c : cases) {
        winpatch::PatchSignature signature{};
        EXPECT_EQ(winpatch::decode_patch_signature(c.text, signature), c.ok) << c.text;
        if (c.ok) {
            // One expected value serves all accepted rows, since they differ only in the line end.
            EXPECT_EQ(std::string(signature.begin(), signature.end()), decoded(sigInRange));
        }
    }
}

// The suffix goes at the end of the path, before the first ? or #, so a query token stays intact.
// The path need not end in .zip, and a .zip inside the query is not taken for the archive's name.
TEST(PatchSignature, Url) {
    struct Case {
        const char* archive;
        const char* expected;
    } cases[] = {
        {"https://p.example/win/1005.zip", "https://p.example/win/1005.zip.sig"},
        {"https://p.example/win/1005.zip?token=a.b", "https://p.example/win/1005.zip.sig?token=a.b"},
        {"https://p.example/win/1005?x=1.zip", "https://p.example/win/1005.sig?x=1.zip"},
        {"https://p.example/win/1005.zip#part", "https://p.example/win/1005.zip.sig#part"},
        {"https://p.example/win/1005.ZIP", "https://p.example/win/1005.ZIP.sig"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(winpatch::signature_url(c.archive), c.expected);
    }
}
