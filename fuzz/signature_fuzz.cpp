// The signature file decoder, the key list parser and base64 over any text. Base64 is strict, so
// whatever decodes encodes back to the same text; an accepted signature has r and s in range and
// comes from canonical base64 of 64 bytes; every key taken is on the curve.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "updater/base64.h"
#include "updater/p256_checks.h"
#include "updater/patch_signature.h"
#include "updater/update_keys.h"

namespace {

std::string encoded(std::string_view bytes) {
    static const char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t n = bytes.size() - at < 3 ? bytes.size() - at : 3;
        uint32_t group = 0;
        for (size_t i = 0; i < 3; ++i) {
            group = group << 8 | (i < n ? static_cast<uint8_t>(bytes[at + i]) : 0u);
        }
        for (size_t i = 0; i < 4; ++i) {
            out.push_back(i <= n ? digits[group >> (18 - 6 * i) & 63] : '=');
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::string bytes;
    if (winpatch::base64_decode(text, bytes) && encoded(bytes) != text) {
        std::abort();
    }

    winpatch::PatchSignature signature{};
    if (winpatch::decode_patch_signature(text, signature)) {
        std::string_view body = text;
        while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) {
            body.remove_suffix(1);
        }
        const std::string raw(signature.begin(), signature.end());
        if (encoded(raw) != body || !winpatch::p256_scalar_in_range(signature.data()) ||
            !winpatch::p256_scalar_in_range(signature.data() + 32)) {
            std::abort();
        }
    }

    const auto keys = winpatch::parse_update_keys(text);
    if (!keys.empty() && !winpatch::signing_required(text)) {
        std::abort();
    }
    for (const winpatch::UpdateKey& key : keys) {
        if (!winpatch::p256_point_on_curve(key.data())) {
            std::abort();
        }
    }

    const std::string url = winpatch::signature_url(text);
    if (url.size() != size + 4 || url.find(".sig") == std::string::npos) {
        std::abort();
    }
    return 0;
}
