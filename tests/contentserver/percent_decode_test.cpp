#include <gtest/gtest.h>

#include <string>

#include "contentserver/percent_decode.h"

namespace {

struct DecodeCase {
    const char* path;
    bool ok;
    const char* decoded;
};

const DecodeCase decodeCases[] = {
    // Names the browser escapes.
    {"/with%20space.txt", true, "/with space.txt"},
    {"/%C3%BCmlaut.txt", true, "/\xC3\xBCmlaut.txt"},
    {"/%c3%bcmlaut.txt", true, "/\xC3\xBCmlaut.txt"},
    {"/img/%F0%9F%98%80.png", true, "/img/\xF0\x9F\x98\x80.png"},
    {"/%E2%82%AC", true, "/\xE2\x82\xAC"},
    {"/%EF%BF%BD", true, "/\xEF\xBF\xBD"},
    {"/%F4%8F%BF%BF", true, "/\xF4\x8F\xBF\xBF"},
    // Letters that were never escaped stay as they are; an escape and a raw byte may meet.
    {"/\xC3\xBCmlaut.txt", true, "/\xC3\xBCmlaut.txt"},
    {"/\xC3%BC", true, "/\xC3\xBC"},
    {"/a+b.txt", true, "/a+b.txt"},
    {"", true, ""},
    {"/", true, "/"},
    // One decoding only: an escaped percent sign stays a percent sign.
    {"/100%25.txt", true, "/100%.txt"},
    {"/a%2520b", true, "/a%20b"},
    // What the path rule judges afterwards.
    {"/%2e%2e/x", true, "/../x"},
    {"/c%3A/x", true, "/c:/x"},
    {"/what%3F.png", true, "/what?.png"},
    {"/a%23b", true, "/a#b"},
    // Escapes that would cross folders or cut the name short.
    {"/a%2Fb.js", false, ""},
    {"/a%2fb.js", false, ""},
    {"/..%2F..%2Fx", false, ""},
    {"/a%5Cb.js", false, ""},
    {"/a%5cb.js", false, ""},
    {"/index.html%00", false, ""},
    {"/index.html%00.png", false, ""},
    // Malformed escapes.
    {"/a%", false, ""},
    {"/a%2", false, ""},
    {"/a%zz", false, ""},
    {"/a%G0", false, ""},
    {"/a%0g", false, ""},
    {"/a%%41", false, ""},
    {"/a% 20", false, ""},
    {"/a%+20", false, ""},
    {"/a%-1", false, ""},
    // Bytes that are no UTF-8: a lone continuation, a lead without its end, overlong forms (one
    // of them a "/"), surrogates, beyond U+10FFFF.
    {"/%80", false, ""},
    {"/%BC", false, ""},
    {"/%FF.txt", false, ""},
    {"/%C3", false, ""},
    {"/%C3.txt", false, ""},
    {"/%E2%82", false, ""},
    {"/%C0%AF", false, ""},
    {"/%C1%81", false, ""},
    {"/%E0%80%AF", false, ""},
    {"/%F0%80%80%AF", false, ""},
    {"/%ED%A0%80", false, ""},
    {"/%ED%BF%BF", false, ""},
    {"/%F4%90%80%80", false, ""},
    {"/%F5%80%80%80", false, ""},
};

} // namespace

TEST(PercentDecodePath, Table) {
    for (const DecodeCase& c : decodeCases) {
        std::string decoded = "left over";
        EXPECT_EQ(percent_decode_path(c.path, decoded), c.ok) << c.path;
        if (c.ok) {
            EXPECT_EQ(decoded, c.decoded) << c.path;
        }
    }
}

TEST(PercentDecodePath, EveryByteEscapedComesBack) {
    // A name of every byte that a file name may hold, as a browser would escape all of it.
    std::string name;
    for (int b = 1; b < 0x80; ++b) {
        if (b != '/' && b != '\\') {
            name += static_cast<char>(b);
        }
    }
    name += "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        escaped += '%';
        escaped += hex[byte >> 4];
        escaped += hex[byte & 15];
    }
    std::string decoded;
    ASSERT_TRUE(percent_decode_path(escaped, decoded));
    EXPECT_EQ(decoded, name);
}
