/*
 * Works out where an archive's detached signature is fetched from and turns the fetched text into
 * raw bytes, without comparing them with an archive or a key.
 */
#include "updater/patch_signature.h"

#include <cstring>

#include "updater/base64.h"
#include "updater/p256_checks.h"

namespace winpatch {

std::string signature_url(std::string_view archiveUrl) {
    const size_t end = archiveUrl.find_first_of("?#");
    if (end == std::string_view::npos) {
        return std::string(archiveUrl) + ".sig";
    }
    // "p.zip?x=1" becomes "p.zip.sig?x=1".
    return std::string(archiveUrl.substr(0, end)) + ".sig" + std::string(archiveUrl.substr(end));
}

bool decode_patch_signature(std::string_view fileText, PatchSignature& signature) {
    if (fileText.size() > maxSignatureFileBytes) {
        return false;
    }
    if (fileText.ends_with("\r\n")) {
        fileText.remove_suffix(2);
    } else if (fileText.ends_with('\n')) {
        fileText.remove_suffix(1);
    }
    std::string bytes;
    if (!base64_decode(fileText, bytes) || bytes.size() != signature.size()) {
        return false;
    }
    std::memcpy(signature.data(), bytes.data(), signature.size());
    // r is bytes 0 to 31 and s is bytes 32 to 63. The output is already overwritten here, so it
    // means nothing after a false return.
    return p256_scalar_in_range(signature.data()) && p256_scalar_in_range(signature.data() + 32);
}

} // namespace winpatch
