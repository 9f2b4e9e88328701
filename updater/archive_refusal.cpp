/*
 * Turns the outcome of an archive's checks into the refusal to record and the identity to record
 * it under.
 */
#include "updater/archive_refusal.h"

#include "updater/delta_files.h"

namespace winpatch {

bool archive_is_listed(const ListedArchive& listed, const std::wstring& path) {
    uint64_t size = 0;
    Sha256Digest digest{};
    // Without a verified list the file is not even hashed; with one, a failed hash counts as a
    // mismatch.
    return !listed.known ||
           (hash_file(path, size, digest) && size == listed.size && digest == listed.sha256);
}

Refusal refusal_of(ZipCheck check) {
    switch (check) {
    case ZipCheck::refusedName:
        return Refusal::badName;
    case ZipCheck::clash:
        return Refusal::clash;
    case ZipCheck::tooLarge:
        return Refusal::tooLarge;
    case ZipCheck::fine:
    case ZipCheck::damaged:
        // Damage gives none, so extract_download logs it and run_auto_patch remembers no refusal.
        break;
    }
    return Refusal::none;
}

std::string refused_identity(const ListedArchive& listed, Refusal refusal,
                             const std::string& answerIdentity) {
    return listed.known && refusal != Refusal::archiveDiffers ? list_identity(listed.sha256)
                                                              : answerIdentity;
}

} // namespace winpatch
