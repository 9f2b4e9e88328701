#include "contentserver/file_answer.h"

#include "app/text_util.h"
#include "contentserver/byte_range.h"

bool head_request(std::string_view method) {
    return method == "HEAD";
}

FileAnswer file_answer(std::string_view contentType, uint64_t size, const FileAsked& asked) {
    FileAnswer answer;
    answer.headers = "Content-Type: " + std::string(contentType) +
                     "\r\nCache-Control: no-store\r\nAccess-Control-Allow-Origin: *"
                     "\r\nAccept-Ranges: bytes";
    answer.length = size;
    const bool ifRange = !trim_blanks(asked.ifRange).empty();
    const ByteRange range = pick_byte_range(asked.range, ifRange, size);
    if (range.answer == RangeAnswer::part) {
        answer.status = 206;
        answer.reason = "Partial Content";
        answer.first = range.first;
        answer.length = range.last - range.first + 1;
    } else if (range.answer == RangeAnswer::unsatisfiable) {
        answer.status = 416;
        answer.reason = "Range Not Satisfiable";
        answer.length = 0;
    }
    if (range.answer != RangeAnswer::whole) {
        answer.headers += "\r\nContent-Range: " + content_range_value(range, size);
    }
    answer.headers += "\r\nContent-Length: " + decimal_u64(answer.length);
    answer.withBody = !head_request(asked.method);
    return answer;
}
