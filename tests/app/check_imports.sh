#!/usr/bin/env bash
# The executable must need no MinGW runtime DLL: every import is a Windows system DLL.
set -euo pipefail
exe=$1
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p')
echo "$imports"
allowed='^(KERNEL32|USER32|GDI32|SHELL32|SHLWAPI|ole32|OLEAUT32|COMCTL32|WINHTTP|msvcrt|ADVAPI32|api-ms-win-crt-[a-z0-9-]+|CRYPT32|WS2_32|UxTheme|dwmapi|bcrypt)\.dll$'
bad=$(echo "$imports" | grep -viE "$allowed" || true)
if [ -n "$bad" ]; then
    echo "imports outside the Windows system DLLs:"
    echo "$bad"
    exit 1
fi
