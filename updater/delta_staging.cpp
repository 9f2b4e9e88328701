#include "updater/delta_staging.h"

#include <windows.h>

#include <algorithm>

#include "app/file_util.h"
#include "updater/delta_files.h"

namespace winpatch {

RangeStaging::RangeStaging(const FileList& list, const std::wstring& clientDir,
                           DeltaRecordFile& record, std::set<std::string>& done)
    : list_(list), clientDir_(clientDir), record_(record), done_(done) {}

RangeStaging::~RangeStaging() {
    abandon();
}

void RangeStaging::begin(uint64_t offset, std::vector<size_t> entries) {
    abandon();
    entries_ = std::move(entries);
    next_ = 0;
    at_ = offset;
    fault_ = StagingFault::none;
}

void RangeStaging::abandon() {
    reader_.reset();
    if (file_) {
        file_.reset();
        DeleteFileW(filePath_.c_str());
    }
}

bool RangeStaging::stop(StagingFault fault) {
    fault_ = fault;
    abandon();
    return false;
}

bool RangeStaging::open_entry(const FileListEntry& entry) {
    filePath_ = entry_path(clientDir_, entry.name);
    const size_t slash = filePath_.find_last_of(L'\\');
    if (slash != std::wstring::npos && !create_directories(filePath_.substr(0, slash))) {
        return false;
    }
    file_.reset(CreateFileW(filePath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    reader_ = std::make_unique<SpanEntryReader>(entry);
    return static_cast<bool>(file_);
}

bool RangeStaging::close_entry(const FileListEntry& entry) {
    if (!reader_->finish()) {
        return stop(StagingFault::entryBad);
    }
    reader_.reset();
    // Closed before it is recorded: a record never names a file still being written.
    file_.reset();
    if (!record_.add(entry.name)) {
        return stop(StagingFault::recordFailed);
    }
    done_.insert(entry.name);
    ++next_;
    return true;
}

bool RangeStaging::take(const char* data, size_t size) {
    const auto write = [&](std::string_view piece) {
        // A volume that fills up may take part of a write and refuse the rest.
        while (!piece.empty()) {
            DWORD written = 0;
            if (!WriteFile(file_.get(), piece.data(), static_cast<DWORD>(piece.size()), &written,
                           nullptr) ||
                written == 0) {
                const DWORD error = GetLastError();
                fault_ = error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                             ? StagingFault::diskFull
                             : StagingFault::writeFailed;
                return false;
            }
            piece.remove_prefix(written);
        }
        return true;
    };
    while (size > 0 && next_ < entries_.size()) {
        const FileListEntry& entry = list_.entries[entries_[next_]];
        if (at_ < entry.spanOffset) {
            // The gap before the span, fetched only to save a request.
            const size_t skip =
                static_cast<size_t>(std::min<uint64_t>(size, entry.spanOffset - at_));
            data += skip;
            size -= skip;
            at_ += skip;
            continue;
        }
        if (!reader_ && !open_entry(entry)) {
            return stop(StagingFault::writeFailed);
        }
        const uint64_t end = entry.spanOffset + entry.spanLength;
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(size, end - at_));
        if (!reader_->feed(std::string_view(data, piece), write)) {
            return stop(reader_->sinkFailed() ? fault_ : StagingFault::entryBad);
        }
        data += piece;
        size -= piece;
        at_ += piece;
        if (at_ == end && !close_entry(entry)) {
            return false;
        }
    }
    return true;
}

} // namespace winpatch
