/*
 * Cuts received bytes into frames and builds the frames to be sent. On the way in,
 * ProtocolReader::next takes a header line from its buffer, has parse_protocol_header turn it into
 * a map, and holds that map until the announced payload has arrived; the field functions then read
 * members by name and kind. On the way out, ProtocolHeader gathers members as finished JSON text,
 * and frame() closes the object and appends the payload. A bad header or size stops a reader for
 * good, because the start of the next frame can no longer be found.
 */
#include "standin/browser_protocol.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// One forward pass with the cursor i_. A method that returns false may leave the cursor and its
// output half way, so a failure ends the whole parse. The text is held by reference and must
// outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    bool object(ProtocolFields& fields) {
        fields.clear();
        skip_space();
        if (!take('{')) return false;
        skip_space();
        // The empty object is accepted only here. After a comma the loop demands another name, so
        // {"a":1,} fails.
        if (take('}')) return finish();
        for (;;) {
            skip_space();
            std::string name;
            if (!string(name)) return false;
            skip_space();
            if (!take(':')) return false;
            skip_space();
            ProtocolValue value;
            if (!scalar(value)) return false;
            // emplace refuses a name that is already there, so {"a":1,"a":2} fails instead of one
            // value silently winning.
            if (!fields.emplace(std::move(name), std::move(value)).second) return false;
            skip_space();
            if (take('}')) return finish();
            if (!take(',')) return false;
        }
    }

private:
    bool finish() {
        skip_space();
        return i_ == s_.size();
    }

    void skip_space() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\r' || s_[i_] == '\n')) ++i_;
    }

    bool take(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    // Needs i_ within the text, which scalar() checks first. Text that ends early, such as "tr",
    // compares unequal. The character after the word is not looked at: "truex" passes here and
    // fails in object(), which finds neither a comma nor a brace.
    bool word(const char* w) {
        size_t n = 0;
        while (w[n] != 0) ++n;
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }

    bool scalar(ProtocolValue& value) {
        if (i_ >= s_.size()) return false;
        const char c = s_[i_];
        if (c == '"') {
            value.kind = ProtocolValue::Kind::String;
            return string(value.text);
        }
        if (word("true")) {
            value.kind = ProtocolValue::Kind::Bool;
            value.flag = true;
            return true;
        }
        if (word("false")) {
            // The flag stays at its default of false, which relies on the caller passing a fresh
            // value.
            value.kind = ProtocolValue::Kind::Bool;
            return true;
        }
        if (word("null")) {
            value.kind = ProtocolValue::Kind::Null;
            return true;
        }
        // Whatever is left must be a number. A nested object or array also lands here and is
        // rejected by its first character, which keeps the object flat.
        value.kind = ProtocolValue::Kind::Number;
        return number(value.number);
    }

    // JSON number grammar, then strtod over the checked text.
    bool number(double& out) {
        const size_t begin = i_;
        take('-');
        // A leading zero stands alone: in "01" the number ends after the 0, and object() then
        // fails on the 1.
        if (take('0')) {
        } else if (i_ < s_.size() && s_[i_] >= '1' && s_[i_] <= '9') {
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        } else {
            return false;
        }
        if (take('.')) {
            if (!digits()) return false;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (!take('+')) take('-');
            if (!digits()) return false;
        }
        const std::string text = s_.substr(begin, i_ - begin);
        out = std::strtod(text.c_str(), nullptr);
        // An exponent too large for a double, as in 1e999, makes strtod return infinity, which is
        // refused here.
        return std::isfinite(out);
    }

    bool digits() {
        const size_t begin = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        return i_ > begin;
    }

    bool hex4(uint32_t& out) {
        // i_ never passes the end, so the subtraction cannot wrap.
        if (s_.size() - i_ < 4) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s_[i_++];
            out <<= 4;
            if (c >= '0' && c <= '9') out |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') out |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') out |= static_cast<uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    static void append_utf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool string(std::string& out) {
        out.clear();
        if (!take('"')) return false;
        while (i_ < s_.size()) {
            // Read as unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and fail the
            // control character test below.
            const unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) return false;
            const char e = s_[i_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp)) return false;
                if (cp >= 0xD800 && cp < 0xDC00) {
                    // A high surrogate makes a pair only with a following low one.
                    uint32_t low = 0;
                    const size_t mark = i_;
                    if (s_.compare(i_, 2, "\\u") == 0 && (i_ += 2, hex4(low)) && low >= 0xDC00 && low < 0xE000) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        i_ = mark;
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp < 0xE000) {
                    cp = 0xFFFD;
                }
                append_utf8(out, cp);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

bool parse_protocol_header(const std::string& line, ProtocolFields& fields) {
    Parser parser(line);
    if (parser.object(fields)) {
        return true;
    }
    // Members read before the error are dropped, so a caller never sees part of a header.
    fields.clear();
    return false;
}

std::string field_text(const ProtocolFields& fields, const std::string& name, const std::string& fallback) {
    const auto it = fields.find(name);
    return it != fields.end() && it->second.kind == ProtocolValue::Kind::String ? it->second.text : fallback;
}

int64_t field_integer(const ProtocolFields& fields, const std::string& name, int64_t fallback) {
    const auto it = fields.find(name);
    if (it == fields.end() || it->second.kind != ProtocolValue::Kind::Number) {
        return fallback;
    }
    const double n = it->second.number;
    // Only integers that a double holds exactly.
    if (n != std::floor(n) || n < -9007199254740992.0 || n > 9007199254740992.0) {
        return fallback;
    }
    return static_cast<int64_t>(n);
}

bool field_flag(const ProtocolFields& fields, const std::string& name, bool fallback) {
    const auto it = fields.find(name);
    return it != fields.end() && it->second.kind == ProtocolValue::Kind::Bool ? it->second.flag : fallback;
}

// Escaping the line feed also keeps a header on one line, which the reader depends on to find its
// end. Bytes from 0x80 up pass unchanged.
std::string json_quoted(const std::string& text) {
    std::string out = "\"";
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out += escaped;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

// Leaves the text open after the colon, so the caller must append a value at once. Names are not
// compared with earlier ones, and the parser refuses a header that repeats one; "bytes" is best
// left to frame().
std::string& ProtocolHeader::member(const std::string& name) {
    if (!members_.empty()) {
        members_ += ',';
    }
    members_.append(json_quoted(name));
    members_ += ':';
    return members_;
}

ProtocolHeader& ProtocolHeader::add(const std::string& name, const std::string& value) {
    member(name).append(json_quoted(value));
    return *this;
}

ProtocolHeader& ProtocolHeader::add(const std::string& name, int64_t value) {
    member(name).append(std::to_string(value));
    return *this;
}

ProtocolHeader& ProtocolHeader::add(const std::string& name, bool value) {
    member(name).append(value ? "true" : "false");
    return *this;
}

ProtocolHeader& ProtocolHeader::add(const std::string& name, double value) {
    char text[40];
    // 17 significant digits bring the same double back when parsed. JSON has no infinity or NaN,
    // so those are written as 0.
    std::snprintf(text, sizeof(text), "%.17g", std::isfinite(value) ? value : 0.0);
    member(name).append(text);
    return *this;
}

// For type "x" and payload "abc" the result is {"type":"x","bytes":3}, a line feed and abc.
// Without a payload the "bytes" member is left out, which the reader takes as size 0.
std::string ProtocolHeader::frame(const std::string& payload) const {
    std::string out = "{";
    out.append(members_);
    if (!payload.empty()) {
        out.append(members_.empty() ? "\"bytes\":" : ",\"bytes\":");
        out.append(std::to_string(payload.size()));
    }
    out.append("}\n");
    out.append(payload);
    return out;
}

bool ProtocolReader::fail(const std::string& why) {
    failed_ = true;
    error_ = why;
    buffer_.clear();
    start_ = 0;
    return false;
}

// Call it until it returns false, since one feed may complete several frames. When a header is
// complete but its payload is not, header_, payloadSize_ and haveHeader_ carry it over to the next
// call, so the line is parsed only once.
bool ProtocolReader::next(ProtocolFrame& frame) {
    if (failed_) {
        return false;
    }
    if (!haveHeader_) {
        const size_t end = buffer_.find('\n', start_);
        if (end == std::string::npos) {
            // Without this limit a peer that never sends a line feed would make the buffer grow
            // without end.
            if (buffer_.size() - start_ > kMaxHeader) {
                return fail("frame header too long");
            }
            return false;
        }
        if (end - start_ > kMaxHeader) {
            return fail("frame header too long");
        }
        if (!parse_protocol_header(buffer_.substr(start_, end - start_), header_)) {
            return fail("frame header is not a flat JSON object");
        }
        const auto bytes = header_.find("bytes");
        payloadSize_ = 0;
        if (bytes != header_.end()) {
            // The fallback of -1 makes a "bytes" member that is present but no whole number fail
            // the size test, unlike a missing one. An explicit 0 is accepted.
            const int64_t size = field_integer(header_, "bytes", -1);
            if (size < 0 || static_cast<uint64_t>(size) > kMaxPayload) {
                return fail("frame payload size out of bounds");
            }
            payloadSize_ = static_cast<size_t>(size);
        }
        haveHeader_ = true;
        start_ = end + 1;
    }
    if (buffer_.size() - start_ < payloadSize_) {
        return false;
    }
    frame.header = std::move(header_);
    frame.payload.assign(buffer_, start_, payloadSize_);
    start_ += payloadSize_;
    // A map that was moved from has no specified content, so it is emptied before the next header.
    header_.clear();
    haveHeader_ = false;
    // Drop what has been handed out once it is most of the buffer.
    if (start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 65536 && start_ * 2 > buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    return true;
}
