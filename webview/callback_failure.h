// What a WebView2 callback returns when an exception reached it. An exception that leaves a COM
// method crosses the runtime's frames, which cannot carry it, and ends the process.
#pragma once

#include <windows.h>

#include <new>

// Call only inside a catch handler: E_OUTOFMEMORY for an allocation failure, E_UNEXPECTED for
// anything else.
inline HRESULT callback_failure() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
