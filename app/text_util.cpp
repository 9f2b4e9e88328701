#include "app/text_util.h"

bool ends_with(std::string_view text, std::string_view suffix) {
    // The size test comes first: without it, a suffix longer than the text would wrap the unsigned
    // subtraction.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string decimal(int32_t value) { return std::to_string(value); }

std::string decimal_u64(uint64_t value) { return std::to_string(value); }

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Bytes of multi-byte UTF-8 characters are 0x80 or above, so they pass unchanged.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string_view trim_control(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    // Unsigned, because as negative chars the UTF-8 bytes from 0x80 up would count as control
    // bytes and be cut.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool take_until(std::string_view& text, char separator, std::string_view& piece) {
    const size_t end = text.find(separator);
    if (end == std::string_view::npos) {
        return false;
    }
    piece = text.substr(0, end);
    text.remove_prefix(end + 1);
    return true;
}
