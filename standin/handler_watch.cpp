#include "standin/handler_watch.h"

#include <map>

#include "standin/transcript.h"

namespace {

using RefFn = ULONG(STDMETHODCALLTYPE*)(IUnknown*);
using DeleteFn = void (*)(IUnknown*);

// Entries copied around the address point: offset-to-top and type information before it, then
// QueryInterface, AddRef, Release, the one Invoke of a callback interface and, as GCC lays out a
// class with a virtual destructor after them, the complete and the deleting destructor.
constexpr int kBefore = 2;
constexpr int kSlots = 6;
constexpr int kDeletingDestructor = 5;

struct Watched {
    void** originalTable = nullptr;
    void** hookedTable = nullptr;
    std::string name;
};

std::map<IUnknown*, Watched> watched;
std::map<void**, void**> hookedTables;  // original table -> its copy with the hooks
std::map<std::string, int> kindCounters;
bool runtimeReleasing = false;

void**& table_of(IUnknown* object) {
    return *reinterpret_cast<void***>(object);
}

// Reached whenever the object deletes itself, whether its last Release was called through the
// table or inlined by the compiler (the launcher's handler classes are final, so its own
// Release calls are usually direct).
void hooked_delete(IUnknown* self) {
    const auto it = watched.find(self);
    if (it == watched.end()) {
        return;
    }
    void** original = it->second.originalTable;
    transcript_line("freed " + it->second.name + " by=" + (runtimeReleasing ? "runtime" : "launcher"));
    watched.erase(it);
    table_of(self) = original;
    reinterpret_cast<DeleteFn>(original[kDeletingDestructor])(self);
}

void** hooked_table_for(void** original) {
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
    table[kDeletingDestructor] = reinterpret_cast<void*>(&hooked_delete);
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
    w.hookedTable = hooked_table_for(w.originalTable);
    w.name = std::string(kind) + "#" + std::to_string(++kindCounters[kind]);
    table_of(handler) = w.hookedTable;
    const std::string name = w.name;
    watched[handler] = std::move(w);
    return name;
}

void reset_handler_numbers() {
    kindCounters.clear();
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
