// A string handed out as the runtime hands strings out: a CoTaskMemAlloc copy, which the code
// under test frees with CoTaskMemFree.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <cstring>
#include <cwchar>

inline LPWSTR co_task_copy(const wchar_t* text) {
    const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    memcpy(copy, text, bytes);
    return copy;
}
