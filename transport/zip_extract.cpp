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

// One entry to write, as compact as the directory record it comes from: an archive of tens of
// thousands of small files lists them all before the first is written. Its name is the piece of
// the list's name text up to nameEnd (after the previous entry's); its target path is made only
// when it is written.
struct Work {
    uint32_t ordinal = 0;
    uint32_t nameEnd = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t localHeaderOffset = 0;
    uint16_t method = 0;
    bool isDirectory = false;

    ZipEntry entry() const {
        ZipEntry e;
        e.method = method;
        e.crc32 = crc32;
        e.compressedSize = compressedSize;
        e.uncompressedSize = uncompressedSize;
        e.localHeaderOffset = localHeaderOffset;
        e.isDirectory = isDirectory;
        return e;
    }
};

// The accepted entries in archive order, their names (sanitised, "/" separated) end to end.
struct WorkList {
    std::vector<Work> items;
    std::string names;
    uint32_t count = 0;
    std::wstring destination;

    std::string_view name(size_t index) const {
        const uint32_t begin = index == 0 ? 0 : items[index - 1].nameEnd;
        return std::string_view(names).substr(begin, items[index].nameEnd - begin);
    }

    std::wstring target(size_t index) const {
        std::wstring relative = utf8_to_wide(name(index));
        std::replace(relative.begin(), relative.end(), L'/', L'\\');
        return destination + L"\\" + relative;
    }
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
    if (item.isDirectory) {
        Ready ready;
        ready.ok = true;
        return ready;
    }
    return prepare(archive, item.entry());
}

bool write_work(const WorkList& work, size_t index, const Ready& ready) {
    if (!ready.ok) {
        return false;
    }
    const std::wstring target = work.target(index);
    if (work.items[index].isDirectory) {
        return create_directories(target);
    }
    if (ready.stored != nullptr) {
        return write_whole_file(target, ready.stored, ready.storedLength);
    }
    return write_whole_file(target, ready.inflated.data(), ready.inflated.size());
}

// Inflates and writes on the calling thread alone.
bool write_in_turn(const ByteSource& archive, const WorkList& work, const ProgressFn& onEntry) {
    for (size_t i = 0; i < work.items.size(); ++i) {
        if (!write_work(work, i, prepare_work(archive, work.items[i]))) {
            return false;
        }
        if (onEntry) {
            onEntry(work.items[i].ordinal, work.count);
        }
    }
    return true;
}

// Inflates on a helper thread while the calling thread writes; the calling thread alone when
// the helper thread cannot be started.
bool write_overlapped(const ByteSource& archive, const WorkList& work,
                      const ProgressFn& onEntry, ExtractThreads threads) {
    ReadyQueue queue;
    std::optional<std::thread> inflater;
    if (threads == ExtractThreads::helper) {
        try {
            inflater.emplace([&] {
                try {
                    for (const Work& item : work.items) {
                        if (!queue.reserve(held_bytes(archive, item.entry()))) {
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
        for (size_t i = 0; i < work.items.size(); ++i) {
            const Work& item = work.items[i];
            Ready ready = queue.pop();
            written = write_work(work, i, ready);
            ready.inflated = std::string();
            queue.release(held_bytes(archive, item.entry()));
            if (!written) {
                break;
            }
            if (onEntry) {
                onEntry(item.ordinal, work.count);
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
    WorkList work;
    work.destination = destination;
    bool refusedName = false;
    const bool walked = walk_zip_directory(
        archive,
        [&](uint32_t count) {
            reachedDirectory = true;
            work.count = count;
            work.items.reserve(count);
            return true;
        },
        [&](uint32_t ordinal, uint32_t, const ZipEntry& entry, const std::string& name,
            bool accepted) {
            refusedName = refusedName || entry.nameRefused;
            if (accepted) {
                work.names += name;
                Work item;
                item.ordinal = ordinal;
                item.nameEnd = static_cast<uint32_t>(work.names.size());
                item.crc32 = entry.crc32;
                item.compressedSize = entry.compressedSize;
                item.uncompressedSize = entry.uncompressedSize;
                item.localHeaderOffset = entry.localHeaderOffset;
                item.method = entry.method;
                item.isDirectory = entry.isDirectory;
                work.items.push_back(item);
            }
            return ZipVisit::next;
        });
    // The keys once the walk has let go of the directory's records, in memory of the names'
    // size (a key is as long as its name but where upper case takes other bytes).
    ZipNameKeys keys;
    keys.reserve(work.items.size(), work.names.size());
    for (size_t i = 0; i < work.items.size(); ++i) {
        keys.add(work.name(i), work.items[i].isDirectory);
    }
    // Two entries that Windows writes to the same file would leave whichever came last, a file
    // where a folder must be or a name no Windows file can have fails half-way: such an archive
    // is refused before anything is written.
    if (!reachedDirectory || refusedName || keys.clash() || !create_directories(destination)) {
        return false;
    }
    keys = ZipNameKeys();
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
