// Typed look-up of a module's export, for entry points that older systems (or Wine) lack.
#pragma once

#include <windows.h>

// The export `name` of `module` as a pointer of function type Fn; null when it is missing.
// Through void* because MinGW warns about casting FARPROC to an unrelated function type.
template <typename Fn>
Fn module_export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
