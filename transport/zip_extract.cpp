#include "transport/zip_extract.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "app/file_util.h"
#include "app/text_convert.h"
#include "transport/zip_directory.h"
#include "transport/zip_names.h"
#include "transport/zip_reader.h"

// Under Wine (and on Windows with real-time scanners) creating a file costs about as much as
// inflating it, so the two overlap: a helper thread inflates and checks the entries in archive
// order while the calling thread writes them, also in order. Everything the caller sees stays
// as in a plain loop: directories and files are made on the calling thread, one entry after the
// other, onEntry follows each, and the first failure ends the extraction with the entries before
// it written and nothing after it.

namespace {

// The helper thread starts on another entry only while the inflated bytes waiting to be written
// (with the entry being written) are below this, so the extraction holds at most this much
// besides one entry of any size.
constexpr uint64_t inflateAheadBytes = 2u << 20;

struct Work {
    uint32_t ordinal = 0;
    uint32_t count = 0;
    ZipEntry entry;
    std::wstring target;
};

// One entry made ready by the helper thread.
struct Ready {
    bool ok = false;
    const uint8_t* stored = nullptr; // stored entries: the bytes in the archive memory
    size_t storedLength = 0;
    std::string inflated; // deflated entries: the bytes, owned (moved with the record)
};

// Reads and checks one file entry: the data bounds, the method, inflation and the CRC-32.
// Stored entries of an archive in memory are written from there; from a file they are read.
Ready prepare(const ByteSource& archive, const ZipEntry& entry) {
    Ready ready;
    uint64_t dataOffset = 0;
    if (!zip_entry_offset(archive, entry, dataOffset)) {
        return ready;
    }
    if (entry.method == 0 && archive.whole() != nullptr) {
        const uint8_t* data = archive.whole() + dataOffset;
        ready.ok = entry.compressedSize == entry.uncompressedSize &&
                   crc_matches(entry, data, entry.compressedSize);
        ready.stored = data;
        ready.storedLength = entry.compressedSize;
        return ready;
    }
    ready.ok = read_entry_bytes(archive, entry, dataOffset, ready.inflated);
    return ready;
}

// The hand-over between the inflating thread and the writing thread.
class ReadyQueue {
public:
    // Producer: waits until the bytes held are below the budget, or the writer gave up; then
    // counts `size` more. False when the writer gave up.
    bool reserve(uint64_t size) {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return stopped_ || held_ < inflateAheadBytes; });
        if (stopped_) {
            return false;
        }
        held_ += size;
        return true;
    }

    void push(Ready ready) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(ready));
        }
        filled_.notify_one();
    }

    // A failed record when the producer gave up (see fail) and nothing is left before it.
    Ready pop() {
        std::unique_lock<std::mutex> lock(mutex_);
        filled_.wait(lock, [&] { return !queue_.empty() || failed_; });
        if (queue_.empty()) {
            return Ready();
        }
        Ready ready = std::move(queue_.front());
        queue_.pop_front();
        return ready;
    }

    // Writer: the entry of `size` bytes is written and its memory given back.
    void release(uint64_t size) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ -= size;
        }
        room_.notify_one();
    }

    // Producer: an exception ended its work; what it pushed before is still handed out first.
    // Allocates nothing, so it cannot throw in turn.
    void fail() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failed_ = true;
        }
        filled_.notify_one();
    }

    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        room_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable filled_;
    std::condition_variable room_;
    std::deque<Ready> queue_;
    uint64_t held_ = 0;
    bool stopped_ = false;
    bool failed_ = false;
};

// Bytes an entry holds in memory while it waits and while it is written.
uint64_t held_bytes(const ByteSource& archive, const ZipEntry& entry) {
    if (entry.isDirectory || (entry.method == 0 && archive.whole() != nullptr)) {
        return 0;
    }
    return entry.uncompressedSize;
}

Ready prepare_work(const ByteSource& archive, const Work& item) {
    if (item.entry.isDirectory) {
        Ready ready;
        ready.ok = true;
        return ready;
    }
    return prepare(archive, item.entry);
}

bool write_work(const Work& item, const Ready& ready) {
    if (!ready.ok) {
        return false;
    }
    if (item.entry.isDirectory) {
        return create_directories(item.target);
    }
    if (ready.stored != nullptr) {
        return write_whole_file(item.target, ready.stored, ready.storedLength);
    }
    return write_whole_file(item.target, ready.inflated.data(), ready.inflated.size());
}

// Inflates and writes on the calling thread alone.
bool write_in_turn(const ByteSource& archive, const std::vector<Work>& work,
                   const ProgressFn& onEntry) {
    for (const Work& item : work) {
        if (!write_work(item, prepare_work(archive, item))) {
            return false;
        }
        if (onEntry) {
            onEntry(item.ordinal, item.count);
        }
    }
    return true;
}

// Inflates on a helper thread while the calling thread writes; the calling thread alone when
// the helper thread cannot be started.
bool write_overlapped(const ByteSource& archive, const std::vector<Work>& work,
                      const ProgressFn& onEntry, ExtractThreads threads) {
    ReadyQueue queue;
    std::optional<std::thread> inflater;
    if (threads == ExtractThreads::helper) {
        try {
            inflater.emplace([&] {
                try {
                    for (const Work& item : work) {
                        if (!queue.reserve(held_bytes(archive, item.entry))) {
                            return;
                        }
                        Ready ready = prepare_work(archive, item);
                        const bool ok = ready.ok;
                        queue.push(std::move(ready));
                        if (!ok) {
                            return;
                        }
                    }
                } catch (...) {
                    queue.fail();
                }
            });
        } catch (...) {
            // No helper thread (no resources for one): the calling thread inflates too.
        }
    }
    if (!inflater) {
        return write_in_turn(archive, work, onEntry);
    }

    // Nothing may leave this function while the helper thread runs: it uses the queue and the
    // work list on this stack.
    bool written = true;
    try {
        for (const Work& item : work) {
            Ready ready = queue.pop();
            written = write_work(item, ready);
            ready.inflated = std::string();
            queue.release(held_bytes(archive, item.entry));
            if (!written) {
                break;
            }
            if (onEntry) {
                onEntry(item.ordinal, item.count);
            }
        }
    } catch (...) {
        written = false;
    }
    queue.stop();
    inflater->join();
    return written;
}

bool extract_listed(const ByteSource& archive, const std::wstring& destination,
                    const ProgressFn& onEntry, ExtractThreads threads) {
    // The directory first: a cheap pass with no file access that yields the accepted entries.
    bool reachedDirectory = false;
    std::vector<Work> work;
    std::vector<ZipName> names;
    bool refusedName = false;
    const bool walked = walk_zip_directory(
        archive,
        [&](uint32_t) {
            reachedDirectory = true;
            return true;
        },
        [&](uint32_t ordinal, uint32_t count, const ZipEntry& entry, const std::string& name,
            bool accepted) {
            refusedName = refusedName || entry.nameRefused;
            if (accepted) {
                std::wstring relative = utf8_to_wide(name);
                std::replace(relative.begin(), relative.end(), L'/', L'\\');
                work.push_back({ordinal, count, entry, destination + L"\\" + relative});
                work.back().entry.name = std::string_view();
                names.push_back({windows_name_key(name), entry.isDirectory});
            }
            return ZipVisit::next;
        });
    // Two entries that Windows writes to the same file would leave whichever came last, a file
    // where a folder must be or a name no Windows file can have fails half-way: such an archive
    // is refused before anything is written.
    if (!reachedDirectory || refusedName || zip_names_clash(names) ||
        !create_directories(destination)) {
        return false;
    }
    return write_overlapped(archive, work, onEntry, threads) && walked;
}

} // namespace

bool extract_zip(const uint8_t* archive, uint64_t length, const std::wstring& destination,
                 const ProgressFn& onEntry, ExtractThreads threads) {
    return extract_zip(MemoryBytes(archive, length), destination, onEntry, threads);
}

bool extract_zip(const ByteSource& archive, const std::wstring& destination,
                 const ProgressFn& onEntry, ExtractThreads threads) {
    try {
        return extract_listed(archive, destination, onEntry, threads);
    } catch (...) {
        // Out of memory while listing or writing: a failure like any other.
        return false;
    }
}
