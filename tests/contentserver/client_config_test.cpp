/*
 * Checks the JSON document that carries a realm and a version, in two ways: by its exact bytes,
 * and by letting Python's json module decode it and comparing the realm that comes out. Realms are
 * compared in hexadecimal, so quotes, line ends and control characters cannot upset the line-based
 * output. The second test needs python3 and a writable /tmp.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "contentserver/client_config.h"

namespace {

// Decodes each document (one per line; they hold no raw line ends) with Python's json module and
// returns one "realm|version" line each, the realm in hexadecimal, or the parser's complaint.
std::string parse_with_python(const std::vector<std::string>& documents) {
    // mkstemp overwrites the six X characters with a unique name, so this must be a writable
    // array, and it names the file from then on.
    char path[] = "/tmp/client-config-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return "<mkstemp failed>";
    }
    std::string text;
    for (const std::string& json : documents) {
        text += json + "\n";
    }
    const ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    // A short write would hand Python a cut document, so it counts as a failure, and the file is
    // removed on this way out too.
    if (written != static_cast<ssize_t>(text.size())) {
        unlink(path);
        return "<write failed>";
    }
    // Splitting on the newline byte leaves an empty last piece, which [:-1] drops. The assertion
    // also fixes the order of the two keys. 2>&1 brings a Python traceback into the output, so a
    // failed comparison shows it.
    const std::string command =
        std::string("python3 -c 'import json,sys\n"
                    "for line in open(sys.argv[1],\"rb\").read().split(b\"\\n\")[:-1]:\n"
                    "  d=json.loads(line.decode(\"utf-8\"))\n"
                    "  assert list(d)==[\"realm\",\"version\"], list(d)\n"
                    "  print(d[\"realm\"].encode(\"utf-8\").hex()+\"|\"+d[\"version\"])' ") +
        path + " 2>&1";
    std::string output;
    // If popen fails, the output stays empty and cannot match the expected lines.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        pclose(pipe);
    }
    unlink(path);
    return output;
}

std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    // The byte must be unsigned: as a negative char, 0xC3 would index before the table. Here it
    // gives digits[12] and digits[3], "c3", in lower case like Python's hex().
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

struct ConfigCase {
    std::string realm;
    std::string json;
};

}  // namespace

TEST(ClientConfig, ExactBytes) {
    const ConfigCase cases[] = {
        {"Varnholt", R"({"realm":"Varnholt","version":"desktop-1.0"})"},
        {"", R"({"realm":"","version":"desktop-1.0"})"},
        {"Say \"hi\"", R"({"realm":"Say \"hi\"","version":"desktop-1.0"})"},
        {"C:\\realm", R"({"realm":"C:\\realm","version":"desktop-1.0"})"},
        {"a\nb\tc\rd\be\ff", R"({"realm":"a\nb\tc\rd\be\ff","version":"desktop-1.0"})"},
        {std::string("x\0y\x1f\x7f", 5),
         std::string(R"({"realm":"x\u0000y\u001f)") + "\x7f" + R"(","version":"desktop-1.0"})"},
        {"</script>/", R"({"realm":"</script>/","version":"desktop-1.0"})"},
        {"Nordmark \xC3\x98st", "{\"realm\":\"Nordmark \xC3\x98st\",\"version\":\"desktop-1.0\"}"},
    };
    for (const ConfigCase& c : cases) {
        EXPECT_EQ(client_config_json(c.realm), c.json) << hex(c.realm);
    }
}

TEST(ClientConfig, ParsesBackToTheRealm) {
    // Holds all 32 control characters, zero included; adding them one char at a time keeps the
    // zero from ending the string.
    std::string everyControl;
    for (int c = 0; c < 0x20; ++c) {
        everyControl += static_cast<char>(c);
    }
    const std::string realms[] = {
        "Varnholt", "", "\"", "\\", "\\\"", "quote\"in the middle", "trailing backslash\\",
        everyControl, "\x7f", "Nordmark \xC3\x98st \xE2\x9C\x93", "{\"realm\":\"x\"}",
    };
    std::vector<std::string> documents;
    std::string expected;
    for (const std::string& realm : realms) {
        documents.push_back(client_config_json(realm));
        expected += hex(realm) + "|desktop-1.0\n";
    }
    // One Python run decodes all the documents, so its lines must come back in the order of the
    // realms.
    EXPECT_EQ(parse_with_python(documents), expected);
}
