// The frames the stand-in runtime exchanges with its browser sidecar (standin/sidecar/) over one
// TCP connection: a line of JSON holding one flat object (string, number, true/false/null members
// only), ended by a line feed, then exactly `bytes` raw bytes when the object has a positive
// `bytes` member. Bytes in, frames out; no system headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct ProtocolValue {
    enum class Kind { String, Number, Bool, Null };
    Kind kind = Kind::Null;
    std::string text;    // String: the unescaped UTF-8 text
    double number = 0;   // Number
    bool flag = false;   // Bool
};

using ProtocolFields = std::map<std::string, ProtocolValue>;

// Parses one header line (without its line feed). False for anything but a flat JSON object, for
// a repeated member name or for trailing text.
bool parse_protocol_header(const std::string& line, ProtocolFields& fields);

// Reading members: the fallback when the member is missing or of another kind.
std::string field_text(const ProtocolFields& fields, const std::string& name, const std::string& fallback = "");
int64_t field_integer(const ProtocolFields& fields, const std::string& name, int64_t fallback = 0);
bool field_flag(const ProtocolFields& fields, const std::string& name, bool fallback = false);

// Writes a header: members in the order added, the line feed and `bytes` added by frame().
class ProtocolHeader {
public:
    explicit ProtocolHeader(const std::string& type) { add("type", type); }
    ProtocolHeader& add(const std::string& name, const std::string& value);
    ProtocolHeader& add(const std::string& name, const char* value) { return add(name, std::string(value)); }
    ProtocolHeader& add(const std::string& name, int64_t value);
    ProtocolHeader& add(const std::string& name, int value) { return add(name, static_cast<int64_t>(value)); }
    ProtocolHeader& add(const std::string& name, bool value);
    ProtocolHeader& add(const std::string& name, double value);

    // The whole frame: header line (with "bytes" when payload is not empty), then the payload.
    std::string frame(const std::string& payload = std::string()) const;

private:
    std::string& member(const std::string& name);  // ",name:" for the value that follows

    std::string members_;
};

// JSON string literal of UTF-8 text (quotes included); control characters are escaped.
std::string json_quoted(const std::string& text);

struct ProtocolFrame {
    ProtocolFields header;
    std::string payload;
};

// Collects received bytes and hands out whole frames in order.
class ProtocolReader {
public:
    static constexpr size_t kMaxHeader = 1u << 20;
    static constexpr size_t kMaxPayload = 256u << 20;

    void feed(const char* data, size_t size) { buffer_.append(data, size); }

    // True with the next whole frame. False when more bytes are needed, or, with failed() set,
    // when the stream is broken (bad header, size out of bounds); it stays broken.
    bool next(ProtocolFrame& frame);
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& why);

    std::string buffer_;
    size_t start_ = 0;
    bool haveHeader_ = false;
    ProtocolFields header_;
    size_t payloadSize_ = 0;
    bool failed_ = false;
    std::string error_;
};
