/*
 * Writes a refused update as four lines of text, reads it back, and builds the identity strings
 * that tell one set of archive bytes from another. Parsing takes the keys in a fixed order and
 * fills the caller's record only when the whole text fits. An identity comes from a digest or from
 * a download answer, goes into the record as text and is later compared byte for byte, so a change
 * to its spelling stops older records from matching.
 */
#include "updater/refused_update.h"

#include "app/decimal_number.h"
#include "app/text_util.h"

namespace winpatch {

namespace {

bool printable(std::string_view text) {
    for (const char c : text) {
        // The cast matters where char is signed: a UTF-8 byte from 0x80 up would be negative there
        // and count as a control character.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return !text.empty();
}

// "<key>=<value>\n" at the start of `text`, consumed.
bool take_pair(std::string_view& text, std::string_view key, std::string_view& value) {
    const size_t end = text.find('\n');
    // The length test comes before text[key.size()] is read. Once key and '=' match, the LF must
    // lie behind them, so the subtraction below cannot wrap: "name=a.zip\n" has its LF at 10, and
    // 10 - 4 - 1 = 5 characters of value.
    if (end == std::string_view::npos || text.size() < key.size() + 1 ||
        text.substr(0, key.size()) != key || text[key.size()] != '=') {
        return false;
    }
    value = text.substr(key.size() + 1, end - key.size() - 1);
    text.remove_prefix(end + 1);
    return printable(value);
}

} // namespace

const char* refusal_reason(Refusal refusal) {
    switch (refusal) {
    case Refusal::none:
        break;
    case Refusal::badName:
        return "bad-name";
    case Refusal::clash:
        return "clash";
    case Refusal::incomplete:
        return "incomplete";
    case Refusal::tooLarge:
        return "too-large";
    case Refusal::signatureWrong:
        return "signature-wrong";
    case Refusal::signatureMalformed:
        return "signature-malformed";
    case Refusal::versionMismatch:
        return "version-mismatch";
    case Refusal::archiveDiffers:
        return "archive-differs";
    }
    return "none";
}

std::string format_refused_update(const RefusedUpdate& record) {
    return "version=" + decimal(record.version) + "\nname=" + record.name +
           "\nreason=" + record.reason + "\nidentity=" + record.identity + "\n";
}

bool parse_refused_update(std::string_view text, RefusedUpdate& record) {
    std::string_view version, name, reason, identity;
    uint64_t number = 0;
    // Each take_pair moves `text` past its line, so the calls must stay in the order the record is
    // written in, and whatever is left over refuses the record. The limit 0x7FFFFFFF keeps the
    // later cast to int32_t exact.
    if (!take_pair(text, "version", version) || !take_pair(text, "name", name) ||
        !take_pair(text, "reason", reason) || !take_pair(text, "identity", identity) ||
        !text.empty() || (version.size() > 1 && version.front() == '0') ||
        !parse_decimal(version, 0x7FFFFFFF, number) || number == 0) {
        return false;
    }
    record.version = static_cast<int32_t>(number);
    record.name.assign(name);
    record.reason.assign(reason);
    record.identity.assign(identity);
    return true;
}

bool refusal_names(const RefusedUpdate& record, int32_t version, std::string_view identity) {
    // An empty identity means the bytes could not be told apart, so it must not match even a
    // record whose identity is empty too.
    return !identity.empty() && record.version == version && record.identity == identity;
}

bool refusal_outdated(const RefusedUpdate& record, int32_t installedVersion) {
    return record.version <= installedVersion;
}

std::string list_identity(const Sha256Digest& archiveSha256) {
    return "sha256 " + sha256_hex(archiveSha256);
}

std::string answer_identity(const DownloadResume& answer) {
    const std::string etag = strong_validator(answer.etag);
    if (!etag.empty()) {
        return "etag " + etag;
    }
    // Size and date stand in only when the answer had no ETag at all. An ETag that
    // strong_validator turned down leads to the empty identity instead.
    if (answer.etag.empty() && !answer.validator.empty() && answer.total > 0) {
        return "size " + decimal_u64(answer.total) + " modified " + answer.validator;
    }
    return "";
}

} // namespace winpatch
