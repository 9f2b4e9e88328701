// The record of an offered version that was refused for what it holds, so that later starts do
// not fetch the same refused bytes again, and what identifies those bytes. Pure: the file is read
// and written by updater/refused_files.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transport/download_resume.h"
#include "updater/sha256.h"

namespace winpatch {

// Why an offered version is no client the launcher installs, as the record and the log name it.
enum class Refusal {
    none,
    badName,            // "bad-name": a name no Windows file can have
    clash,              // "clash": names that are one file to Windows, or a file where a folder is
    incomplete,         // "incomplete": the staged client fails the completeness check
    tooLarge,           // "too-large": an entry over the size an entry may be inflated to
    signatureWrong,     // "signature-wrong": no key verifies it
    signatureMalformed, // "signature-malformed"
    versionMismatch,    // "version-mismatch": its version.txt names another version
    archiveDiffers,     // "archive-differs": the archive is not the one its verified list describes
};

const char* refusal_reason(Refusal refusal);

struct RefusedUpdate {
    int32_t version = 0;
    std::string name;     // the archive's file name, as the patch list gives it
    std::string reason;   // refusal_reason
    std::string identity; // list_identity or answer_identity
};

// "version=V\nname=N\nreason=R\nidentity=I\n".
std::string format_refused_update(const RefusedUpdate& record);

// False for anything that is not exactly what format_refused_update writes: every key once, in
// that order, a version above 0, a name, reason and identity that are not empty and hold no
// control character.
bool parse_refused_update(std::string_view text, RefusedUpdate& record);

// True when the record refused these bytes of this version: the same version and identity, the
// identity not empty. Another identity (the publisher fixed the archive, a cache now holds the
// new one) is tried again.
bool refusal_names(const RefusedUpdate& record, int32_t version, std::string_view identity);

// True when the record no longer serves: the client in use is the refused version or newer.
bool refusal_outdated(const RefusedUpdate& record, int32_t installedVersion);

// The archive a file list describes, by the SHA-256 of its "archive" line: "sha256 <hex>".
std::string list_identity(const Sha256Digest& archiveSha256);

// The archive an answer to its GET carries: "etag <strong ETag>", else (an answer without any
// ETag) "size <length> modified <Last-Modified>"; empty when the answer gives neither, and the
// bytes cannot be told apart from others then.
std::string answer_identity(const DownloadResume& answer);

} // namespace winpatch
