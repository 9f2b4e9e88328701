#include "transport/http_download.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>

#include "app/scoped_handle.h"
#include "app/text_convert.h"
#include "transport/download_resume.h"
#include "transport/winhttp_session.h"

namespace {

constexpr DWORD readChunkBytes = 65536;
// Least time between two progress calls, except for a call that reaches the expected length.
constexpr DWORD progressIntervalMs = 60;

// The resume state as the size of the file on disk confirms it; cleared when they disagree.
void check_on_disk(const std::wstring& path, DownloadResume& resume) {
    WIN32_FILE_ATTRIBUTE_DATA info;
    // A missing file counts as a disagreement too. A chunk written only in part leaves the file
    // longer than `written`, so the next attempt starts from zero.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) ||
        (static_cast<uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow) != resume.written) {
        resume = DownloadResume();
    }
}

// The target file, replaced, or kept up to `offset` bytes and positioned there for appending.
ScopedFile open_target(const std::wstring& path, uint64_t offset) {
    // Share mode 0 keeps others from opening the file during the transfer. For an append,
    // OPEN_EXISTING fails when the file is gone, where creating it would leave a body without its
    // beginning.
    ScopedFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                offset > 0 ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
    if (!file || offset == 0) {
        return file;
    }
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    // Cutting the file at `offset` drops anything past it, so no old bytes can remain behind the
    // appended rest.
    if (!SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get())) {
        return ScopedFile();
    }
    return file;
}

// The most a body in memory may hold, whether an answer went past it, and the answer's status.
struct BodyLimit {
    size_t bytes = maxHttpBodyBytes;
    bool exceeded = false;
    DWORD status = 0;
};

// How much to ask of the next read: never more than one byte past the body's limit, which is
// enough to tell that the answer is too large.
DWORD read_size(const std::string* body, const BodyLimit& limit) {
    DWORD want = readChunkBytes;
    if (body != nullptr) {
        // With a limit of 100 and 40 bytes held, room is 61, and the 61st byte proves the excess.
        // Past the limit the subtraction would wrap, hence the fixed 1.
        const size_t room = body->size() < limit.bytes ? limit.bytes - body->size() + 1 : 1;
        if (want > room) {
            want = static_cast<DWORD>(room);
        }
    }
    return want;
}

// `received` starts at `offset`, so it and `expected` both measure the whole file, not just this
// answer. When the length is unknown, `expected` is 0 and the end of the data counts as success.
bool read_body(HINTERNET request, std::string* body, BodyLimit& limit, HANDLE file, uint64_t offset,
               uint64_t expected, bool lengthKnown, const ProgressFn& onProgress,
               const std::atomic<bool>* cancelFlag, uint64_t* stored) {
    const std::unique_ptr<char[]> buffer(new char[readChunkBytes]);
    uint64_t received = offset;
    DWORD lastReport = 0;
    while (true) {
        // Looked at between reads only, so a cancel waits for the read under way to return.
        if (cancelFlag != nullptr && cancelFlag->load()) {
            return false;
        }
        DWORD got = 0;
        if (!read_next(request, buffer.get(), read_size(body, limit), got)) {
            return false;
        }
        if (got == 0) {
            break;
        }
        if (body != nullptr) {
            // The chunk that crosses the limit is dropped whole. Bytes the caller already had in
            // `body` count toward the limit.
            if (body->size() + got > limit.bytes) {
                limit.exceeded = true;
                return false;
            }
            body->append(buffer.get(), got);
        }
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            if (!WriteFile(file, buffer.get(), got, &written, nullptr) || written != got) {
                return false;
            }
        }
        // Comes after the write, so `stored` does not claim bytes that the file failed to take.
        received += got;
        if (stored != nullptr) {
            *stored = received;
        }
        const DWORD now = GetTickCount();
        // The unsigned difference stays right when GetTickCount wraps to 0 after about 49.7 days.
        if (onProgress && (now - lastReport >= progressIntervalMs || received == expected)) {
            lastReport = now;
            onProgress(received, expected);
        }
    }
    // A connection that ends before the announced length is a truncated body, not a whole one.
    return !lengthKnown || received == expected;
}

// The body of an answer whose headers have arrived, into memory and/or the target file from
// `offset` on (the bytes before it already there), with the gate asked first.
bool store_answer(HINTERNET request, std::string* body, BodyLimit& limit,
                  const std::wstring* targetPath, uint64_t offset, uint64_t whole, bool lengthKnown,
                  const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag,
                  DownloadResume* resume, const BodyGate& beforeBody) {
    if (beforeBody && !beforeBody(whole > offset ? whole - offset : 0, whole)) {
        return false;
    }
    ScopedFile file;
    if (targetPath != nullptr) {
        file = open_target(*targetPath, offset);
        if (!file) {
            return false;
        }
    }
    const HANDLE fileHandle = targetPath != nullptr ? file.get() : INVALID_HANDLE_VALUE;
    // An appended body must reach the whole file's end, whether or not the 206 gave its length.
    return read_body(request, body, limit, fileHandle, offset, whole, lengthKnown || offset > 0,
                     onProgress, cancelFlag, resume != nullptr ? &resume->written : nullptr);
}

// What a later attempt needs to continue a whole answer of `length` bytes (when known).
DownloadResume fresh_resume(HINTERNET request, DWORD status, bool lengthKnown, uint64_t length) {
    DownloadResume resume;
    if (status == 200 && lengthKnown) {
        resume.total = length;
        resume.etag = header_text(request, WINHTTP_QUERY_ETAG);
        resume.validator =
            pick_validator(resume.etag, header_text(request, WINHTTP_QUERY_LAST_MODIFIED));
    }
    return resume;
}

bool download(const std::string& url, int32_t resolveConnectTimeoutMs, int32_t sendReceiveTimeoutMs,
              std::string* body, BodyLimit& limit, const std::wstring* targetPath,
              const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag,
              DownloadResume* resume, const BodyGate& beforeBody, bool fresh) {
    HttpsConnection connection;
    if (!open_https_connection(url, resolveConnectTimeoutMs, sendReceiveTimeoutMs, connection)) {
        return false;
    }
    ScopedInternet request = open_get_request(connection, fresh);
    if (!request) {
        return false;
    }
    if (resume != nullptr) {
        check_on_disk(*targetPath, *resume);
    }
    const bool resuming = resume != nullptr && can_resume(*resume);
    if (resuming) {
        WinHttpAddRequestHeaders(request.get(),
                                 utf8_to_wide(resume_request_headers(*resume)).c_str(),
                                 static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD);
    }
    DWORD status = 0;
    if (!send_request(request.get(), status)) {
        return false;
    }
    limit.status = status;
    if (status < 200 || status > 299) {
        return false;
    }
    bool lengthKnown = false;
    const uint64_t length = content_length(request.get(), lengthKnown);
    if (body != nullptr && lengthKnown && length > limit.bytes) {
        limit.exceeded = true;
        return false;
    }
    uint64_t offset = 0;
    if (resuming) {
        const ResumeAnswer answer = judge_resume_response(
            status, header_text(request.get(), WINHTTP_QUERY_CONTENT_RANGE), lengthKnown, length,
            header_text(request.get(), WINHTTP_QUERY_ETAG), *resume);
        if (answer == ResumeAnswer::fail) {
            return false;
        }
        offset = answer == ResumeAnswer::append ? resume->written : 0;
    }
    if (resume != nullptr && offset == 0) {
        *resume = fresh_resume(request.get(), status, lengthKnown, length);
    }
    const uint64_t whole = offset > 0 ? resume->total : (lengthKnown ? length : 0);
    return store_answer(request.get(), body, limit, targetPath, offset, whole, lengthKnown,
                        onProgress, cancelFlag, resume, beforeBody);
}

} // namespace

bool http_download(const std::string& url, int32_t resolveConnectTimeoutMs,
                   int32_t sendReceiveTimeoutMs, std::string* body, const std::wstring* targetPath,
                   const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag) {
    BodyLimit limit;
    return download(url, resolveConnectTimeoutMs, sendReceiveTimeoutMs, body, limit, targetPath,
                    onProgress, cancelFlag, nullptr, BodyGate(), true);
}

BodyFetch http_download_capped(const std::string& url, int32_t resolveConnectTimeoutMs,
                               int32_t sendReceiveTimeoutMs, std::string& body, size_t limit,
                               const std::atomic<bool>* cancelFlag, CachePolicy caches) {
    BodyLimit cap;
    cap.bytes = limit;
    if (download(url, resolveConnectTimeoutMs, sendReceiveTimeoutMs, &body, cap, nullptr,
                 ProgressFn(), cancelFlag, nullptr, BodyGate(),
                 caches == CachePolicy::pastCaches)) {
        return BodyFetch::done;
    }
    if (cap.exceeded) {
        return BodyFetch::over_limit;
    }
    return cap.status >= 400 && cap.status <= 499 ? BodyFetch::refused : BodyFetch::failed;
}

bool http_download_resumable(const std::string& url, int32_t resolveConnectTimeoutMs,
                             int32_t sendReceiveTimeoutMs, const std::wstring& targetPath,
                             const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag,
                             DownloadResume& resume, const BodyGate& beforeBody) {
    BodyLimit limit;
    return download(url, resolveConnectTimeoutMs, sendReceiveTimeoutMs, nullptr, limit, &targetPath,
                    onProgress, cancelFlag, &resume, beforeBody, false);
}

bool http_store_whole_answer(HINTERNET request, const std::wstring& targetPath,
                             const ProgressFn& onProgress, const std::atomic<bool>* cancelFlag,
                             DownloadResume& resume, const BodyGate& beforeBody) {
    bool lengthKnown = false;
    const uint64_t length = content_length(request, lengthKnown);
    resume = fresh_resume(request, 200, lengthKnown, length);
    BodyLimit limit;
    return store_answer(request, nullptr, limit, &targetPath, 0, lengthKnown ? length : 0,
                        lengthKnown, onProgress, cancelFlag, &resume, beforeBody);
}
