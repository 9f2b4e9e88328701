// The frames between the stand-in runtime and its browser sidecar: header parsing, writing, and
// reading a byte stream that arrives in pieces.
#include <gtest/gtest.h>

#include "standin/browser_protocol.h"

namespace {

TEST(BrowserProtocol, HeaderMembersOfEveryKind) {
    ProtocolFields f;
    ASSERT_TRUE(parse_protocol_header(
        R"( { "type":"request", "id":42, "neg":-7, "big":1e300, "frac":1.5, "exp":2E3,)"
        R"("json":true, "off":false, "none":null, "empty":"" } )",
        f));
    // The members are written with uneven spacing on purpose: blanks around the braces and after
    // the commas must not matter, and one header covers every value kind.
    EXPECT_EQ(field_text(f, "type"), "request");
    EXPECT_EQ(field_integer(f, "id"), 42);
    EXPECT_EQ(field_integer(f, "neg"), -7);
    EXPECT_EQ(field_integer(f, "frac", -1), -1);  // not an integer
    // 2E3 is spelled with an exponent but its value is the whole number 2000, so the value decides
    // and not the spelling.
    EXPECT_EQ(field_integer(f, "exp"), 2000);
    EXPECT_EQ(field_integer(f, "big", -1), -1);   // beyond what a double holds exactly
    EXPECT_TRUE(field_flag(f, "json"));
    // The fallback is the opposite of the stored value, so false can only have come from the
    // member itself.
    EXPECT_FALSE(field_flag(f, "off", true));
    EXPECT_EQ(f.at("none").kind, ProtocolValue::Kind::Null);
    // An empty string counts as present: the fallback "x" would show up here if it were treated
    // like a missing member.
    EXPECT_EQ(field_text(f, "empty", "x"), "");
    // Missing members and members of another kind give the fallback.
    EXPECT_EQ(field_text(f, "id", "fallback"), "fallback");
    EXPECT_EQ(field_integer(f, "type", 9), 9);
    EXPECT_TRUE(field_flag(f, "missing", true));
    // f still holds the members of the first header, so the empty map shows that a parse replaces
    // old contents instead of adding to them.
    EXPECT_TRUE(parse_protocol_header("{}", f));
    EXPECT_TRUE(f.empty());
}

// Each case is a JSON literal with its quotes, and the expected text is UTF-8. The pair d83d, de00
// gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes; a surrogate without its partner
// becomes U+FFFD (EF BF BD), and the character after it is kept. One expected text is split into
// two literals because an A right after \xBD would be read as another hex digit.
TEST(BrowserProtocol, StringEscapes) {
    const struct {
        const char* json;
        std::string text;
    } cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},                 // a surrogate pair
        {R"("\ud83dx")", "\xEF\xBF\xBDx"},                        // a high surrogate alone
        {R"("\ude00")", "\xEF\xBF\xBD"},                          // a low surrogate alone
        {R"("\ud83d\u0041")", "\xEF\xBF\xBD" "A"},                // high, then no low one
        {"\"raw \xC3\xA9 UTF-8\"", "raw \xC3\xA9 UTF-8"},
    };
    for (const auto& c : cases) {
        ProtocolFields f;
        ASSERT_TRUE(parse_protocol_header(std::string("{\"s\":") + c.json + "}", f)) << c.json;
        EXPECT_EQ(field_text(f, "s"), c.text) << c.json;
    }
}

// The cases go from wrong outer shapes through nested values, text after the closing brace and a
// repeated name to malformed numbers, words and strings. A raw line feed inside a string is
// refused, and so is 1e999, which is well formed but too large for a double.
TEST(BrowserProtocol, RejectedHeaders) {
    const char* cases[] = {
        "", "[]", "\"text\"", "{", "{\"a\":1", "{\"a\":1,}", "{,}", "{\"a\" 1}", "{a:1}",
        "{\"a\":{\"b\":1}}", "{\"a\":[1]}", "{\"a\":1}{}", "{\"a\":1} x", "{\"a\":1,\"a\":2}",
        "{\"a\":01}", "{\"a\":-}", "{\"a\":1.}", "{\"a\":.5}", "{\"a\":1e}", "{\"a\":+1}",
        "{\"a\":tru}", "{\"a\":nul}", "{\"a\":\"\\x41\"}", "{\"a\":\"\\u12G4\"}", "{\"a\":\"\\u12\"}",
        "{\"a\":\"line\nbreak\"}", "{\"a\":\"open}", "{\"a\":1e999}",
    };
    for (const char* c : cases) {
        ProtocolFields f;
        // A member is put in beforehand so that the check for an empty map proves that a failed
        // parse clears it, even when the text fails at its first character.
        f["left"] = ProtocolValue{};
        EXPECT_FALSE(parse_protocol_header(c, f)) << c;
        EXPECT_TRUE(f.empty()) << c;
    }
}

TEST(BrowserProtocol, WrittenFramesReadBack) {
    // The length is given because the leading zero byte would otherwise end the string: 1 + 1 + 11
    // + 1 + 1 = 15 bytes. The body holds line feeds and text that looks like a header, so a reader
    // that searched the payload instead of counting its bytes would go wrong.
    const std::string body("\x00\n{\"bytes\":1}\n\xFF", 15);
    const std::string frames =
        ProtocolHeader("fulfill").add("id", 7).add("status", 404).add("ok", false).add("scale", 1.5)
            .add("headers", "Content-Type: text/plain\r\nX-Quote: \"q\" \\ \x01").frame(body) +
        ProtocolHeader("reload").frame() + ProtocolHeader("execute").frame("");
    // Without a payload the frame is just the header line, with no bytes member.
    EXPECT_EQ(ProtocolHeader("reload").frame(), "{\"type\":\"reload\"}\n");

    // Every split of the stream into two pieces gives the same three frames.
    for (size_t split = 0; split <= frames.size(); ++split) {
        // A fresh reader is needed for each split because it keeps unread bytes between calls.
        // Splits at 0 and at the full size also feed it an empty piece.
        ProtocolReader reader;
        std::vector<ProtocolFrame> got;
        ProtocolFrame frame;
        reader.feed(frames.data(), split);
        while (reader.next(frame)) got.push_back(frame);
        reader.feed(frames.data() + split, frames.size() - split);
        while (reader.next(frame)) got.push_back(frame);
        ASSERT_FALSE(reader.failed()) << split;
        ASSERT_EQ(got.size(), 3u) << split;
        EXPECT_EQ(field_text(got[0].header, "type"), "fulfill");
        EXPECT_EQ(field_integer(got[0].header, "id"), 7);
        EXPECT_EQ(field_integer(got[0].header, "status"), 404);
        EXPECT_FALSE(field_flag(got[0].header, "ok", true));
        EXPECT_EQ(got[0].header.at("scale").number, 1.5);
        // The line breaks must be escaped on the way out, as a raw line feed would end the header
        // line.
        EXPECT_EQ(field_text(got[0].header, "headers"), "Content-Type: text/plain\r\nX-Quote: \"q\" \\ \x01");
        EXPECT_EQ(got[0].payload, body);
        EXPECT_EQ(field_text(got[1].header, "type"), "reload");
        EXPECT_TRUE(got[1].payload.empty());
        EXPECT_EQ(field_text(got[2].header, "type"), "execute");
        // frame("") reads back without a bytes member, just like a frame that never had a payload.
        EXPECT_EQ(got[2].header.count("bytes"), 0u);
    }
}

// A size that is present but unusable is an error, not a missing size, so the string "3" fails
// too. 268435457 is one more than 256 MiB (268435456). The last case has no line feed at all: the
// reader must give up once the limit is passed instead of waiting for the line to end.
TEST(BrowserProtocol, BrokenStreamsStayBroken) {
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"not json\n", "frame header is not a flat JSON object"},
        {"{\"bytes\":-1}\n", "frame payload size out of bounds"},
        {"{\"bytes\":1.5}\n", "frame payload size out of bounds"},
        {"{\"bytes\":\"3\"}\n", "frame payload size out of bounds"},
        {"{\"bytes\":268435457}\n", "frame payload size out of bounds"},
        {std::string(ProtocolReader::kMaxHeader + 1, ' '), "frame header too long"},
    };
    for (const auto& c : cases) {
        ProtocolReader reader;
        ProtocolFrame frame;
        reader.feed(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(reader.next(frame));
        EXPECT_TRUE(reader.failed());
        EXPECT_EQ(reader.error(), c.error);
        // A valid frame after the error must not revive the reader, since the point where the next
        // frame starts is no longer known.
        const std::string good = ProtocolHeader("reload").frame();
        reader.feed(good.data(), good.size());
        EXPECT_FALSE(reader.next(frame)) << "a broken stream gave a frame";
    }
    // A payload that has not fully arrived is waited for, not an error.
    ProtocolReader reader;
    ProtocolFrame frame;
    const std::string partial = "{\"type\":\"frame\",\"bytes\":4}\nab";
    reader.feed(partial.data(), partial.size());
    EXPECT_FALSE(reader.next(frame));
    // next() returns false both while waiting and after an error, so a caller has to ask failed()
    // to tell them apart.
    EXPECT_FALSE(reader.failed());
    reader.feed("cd", 2);
    ASSERT_TRUE(reader.next(frame));
    EXPECT_EQ(frame.payload, "abcd");
}

TEST(BrowserProtocol, QuotedTextIsValidJsonForEveryByte) {
    std::string all;
    // The range 1 to 127 takes in the control characters, the quote and the backslash, which need
    // escaping; parsing the result shows that both sides agree.
    for (int c = 1; c < 128; ++c) all += static_cast<char>(c);
    ProtocolFields f;
    ASSERT_TRUE(parse_protocol_header("{\"s\":" + json_quoted(all) + "}", f));
    EXPECT_EQ(field_text(f, "s"), all);
}

}  // namespace
