#include "standin/handler_watch.h"

#include <map>

#include "standin/transcript.h"

namespace {

using RefFn = ULONG(STDMETHODCALLTYPE*)(IUnknown*);

// Entries copied around the address point: offset-to-top and type information before it, then
// QueryInterface, AddRef, Release and the one Invoke of a callback interface.
constexpr int kBefore = 2;
constexpr int kSlots = 4;

struct Watched {
    void** originalTable = nullptr;
    void** hookedTable = nullptr;
    std::string name;
    long addRefs = 0;
    long releases = 0;
};

std::map<IUnknown*, Watched> watched;
std::map<void**, void**> hookedTables;  // original table -> its counting copy
std::map<std::string, int> kindCounters;
bool runtimeReleasing = false;

void**& table_of(IUnknown* object) {
    return *reinterpret_cast<void***>(object);
}

ULONG STDMETHODCALLTYPE counting_add_ref(IUnknown* self) {
    const auto it = watched.find(self);
    if (it == watched.end()) {
        return 0;
    }
    ++it->second.addRefs;
    return reinterpret_cast<RefFn>(it->second.originalTable[1])(self);
}

ULONG STDMETHODCALLTYPE counting_release(IUnknown* self) {
    const auto it = watched.find(self);
    if (it == watched.end()) {
        return 0;
    }
    Watched& w = it->second;
    ++w.releases;
    // The original Release may delete the object, and its destructor is found through the
    // virtual table, which the short copy does not hold: put the original back for the call.
    table_of(self) = w.originalTable;
    const ULONG count = reinterpret_cast<RefFn>(w.originalTable[2])(self);
    if (count == 0) {
        transcript_line("freed " + w.name + " by=" + (runtimeReleasing ? "runtime" : "launcher") +
                        " addrefs=" + std::to_string(w.addRefs) +
                        " releases=" + std::to_string(w.releases));
        watched.erase(it);
    } else {
        table_of(self) = w.hookedTable;
    }
    return count;
}

void** counting_table_for(void** original) {
    const auto it = hookedTables.find(original);
    if (it != hookedTables.end()) {
        return it->second;
    }
    // Kept for the rest of the process: objects of this class may be watched again later.
    void** copy = new void*[kBefore + kSlots];
    for (int i = 0; i < kBefore + kSlots; ++i) {
        copy[i] = original[i - kBefore];
    }
    void** table = copy + kBefore;
    table[1] = reinterpret_cast<void*>(&counting_add_ref);
    table[2] = reinterpret_cast<void*>(&counting_release);
    hookedTables[original] = table;
    return table;
}

}  // namespace

std::string watch_handler(IUnknown* handler, const char* kind) {
    if (handler == nullptr) {
        return "null";
    }
    const auto it = watched.find(handler);
    if (it != watched.end()) {
        return it->second.name;
    }
    Watched w;
    w.originalTable = table_of(handler);
    w.hookedTable = counting_table_for(w.originalTable);
    w.name = std::string(kind) + "#" + std::to_string(++kindCounters[kind]);
    table_of(handler) = w.hookedTable;
    const std::string name = w.name;
    watched[handler] = std::move(w);
    return name;
}

void runtime_add_ref(IUnknown* handler) {
    if (handler != nullptr) {
        handler->AddRef();
    }
}

void runtime_release(IUnknown* handler) {
    if (handler == nullptr) {
        return;
    }
    const bool previous = runtimeReleasing;
    runtimeReleasing = true;
    handler->Release();
    runtimeReleasing = previous;
}

std::string handler_name(IUnknown* handler) {
    const auto it = watched.find(handler);
    return it == watched.end() ? "unwatched" : it->second.name;
}
