// The signature check between the download of a patch archive and its extraction.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "transport/byte_source.h"
#include "transport/http_download.h"
#include "updater/patch_list.h"
#include "updater/refused_update.h"

namespace winpatch {

// True when the build names no update keys, or when the archive's signature file (fetched from
// beside it, two attempts) verifies with one of them and the version.txt that the archive installs
// (archive_client_version) gives the version the patch list offers it as. Every other outcome is
// false after one log line naming the check that failed; a cancel ends it quietly. `refusal`
// names what the archive was refused for when it is its content (a signature that is malformed
// or does not verify, another version), and stays none otherwise (a missing signature, a cancel).
bool signed_update_accepted(const PatchEntry& entry, std::string_view keySetting,
                            const ByteSource& archive, const std::atomic<bool>* cancelFlag,
                            Refusal& refusal);

// The same version rule for a client staged from a signed file list: true when the build names
// no update keys or the version.txt in `stagedClient` gives the offered version; else false after
// the "version mismatch" log line.
bool staged_version_accepted(const PatchEntry& entry, std::string_view keySetting,
                             const std::wstring& stagedClient);

// What the signature file at `signatureUrl` says of `bytes` (fetched as the archive's is; past
// every cache when the file it signs is fetched so).
enum class SignatureCheck { verified, missing, malformed, wrong, cancelled };
SignatureCheck check_signature_file(const std::string& signatureUrl, std::string_view keySetting,
                                    std::string_view bytes, const std::atomic<bool>* cancelFlag,
                                    CachePolicy caches = CachePolicy::cached);

} // namespace winpatch
