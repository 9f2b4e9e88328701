// Whether an archive's central directory describes a client the extraction can write, judged
// before anything is extracted, and the bytes that extraction writes. Pure.
#pragma once

#include <cstdint>

#include "transport/byte_source.h"

// fine: extract_zip may write it. damaged: the directory does not walk. refusedName: a name no
// Windows file can have (PathVerdict::refused). clash: zip_names_clash. tooLarge: an entry the
// extraction takes announces more than maxInflatedEntryBytes.
enum class ZipCheck { fine, damaged, refusedName, clash, tooLarge };

// Judges `archive`; `unpackedBytes` gets the sum of the uncompressed sizes of the entries the
// extraction writes (those whose names the path rule accepts).
ZipCheck check_zip_client(const ByteSource& archive, uint64_t& unpackedBytes);
