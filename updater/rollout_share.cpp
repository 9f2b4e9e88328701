/*
 * Maps an install id and a version to a fixed bucket and compares that with the version's share.
 * No state is kept: the same id and version give the same answer at each call.
 */
#include "updater/rollout_share.h"

#include "app/text_util.h"
#include "updater/sha256.h"

namespace winpatch {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

} // namespace

std::string format_install_id(const InstallIdBytes& bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        text += hexDigits[byte >> 4];
        text += hexDigits[byte & 15];
    }
    return text;
}

bool parse_install_id(std::string_view text, std::string& id) {
    if (ends_with(text, "\n")) {
        text.remove_suffix(1);
        // A CR is dropped only in front of an LF; a CR alone at the end fails the length test.
        if (ends_with(text, "\r")) {
            text.remove_suffix(1);
        }
    }
    if (text.size() != 32 ||
        text.find_first_not_of(std::string_view(hexDigits, 16)) != std::string_view::npos) {
        return false;
    }
    id = std::string(text);
    return true;
}

uint32_t rollout_bucket(std::string_view installId, int32_t version) {
    const Sha256Digest digest = sha256_of(std::string(installId) + ":" + decimal(version));
    // Widened before the shift, since a uint8_t would become a signed int. A head of 0x00000100 is
    // 256 and gives bucket 56.
    const uint32_t head = (uint32_t{digest[0]} << 24) | (uint32_t{digest[1]} << 16) |
                          (uint32_t{digest[2]} << 8) | uint32_t{digest[3]};
    return head % 100;
}

bool in_rollout_share(std::string_view installId, int32_t version, int32_t percent) {
    // Buckets end at 99, so 100 takes in everyone and 0 or less no one. Raising the share keeps
    // those already in.
    return rollout_bucket(installId, version) < static_cast<uint32_t>(percent < 0 ? 0 : percent);
}

} // namespace winpatch
