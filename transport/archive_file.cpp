#include "transport/archive_file.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr size_t readPieceBytes = 1u << 20;

} // namespace

bool ArchiveFile::open(const std::wstring& path) {
    // Without FILE_SHARE_WRITE and FILE_SHARE_DELETE every other open for writing, deleting or
    // renaming fails while this handle lives, so the bytes checked are the bytes extracted.
    file_ =
        ScopedFile(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER length;
    if (!file_ || !GetFileSizeEx(file_.get(), &length) || length.QuadPart < 0) {
        file_.reset();
        return false;
    }
    size_ = static_cast<uint64_t>(length.QuadPart);
    return true;
}

bool ArchiveFile::view(uint64_t offset, size_t count, std::string& scratch,
                       const uint8_t*& out) const {
    if (!file_ || !span_fits(offset, count, size_)) {
        return false;
    }
    scratch.resize(count);
    // Reads at explicit offsets, so the file position shared by every user of the handle plays
    // no part.
    for (size_t done = 0; done < count;) {
        const DWORD ask = static_cast<DWORD>(std::min(count - done, readPieceBytes));
        const uint64_t at = offset + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD got = 0;
        if (!ReadFile(file_.get(), scratch.data() + done, ask, &got, &position) || got == 0) {
            return false;
        }
        done += got;
    }
    out = reinterpret_cast<const uint8_t*>(scratch.data());
    return true;
}
