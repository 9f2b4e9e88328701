// Linked into one test build of the launcher only: every allocation made with std::nothrow
// fails, as it does when the address space is exhausted. The launcher makes its WebView2 callback
// objects that way and nothing else, so the first to fail is the environment's completion handler,
// made while the patch worker may still be downloading.
#include <cstddef>
#include <new>

void* operator new(std::size_t, const std::nothrow_t&) noexcept {
    return nullptr;
}

void* operator new[](std::size_t, const std::nothrow_t&) noexcept {
    return nullptr;
}
