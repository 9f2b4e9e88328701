// The one rule that turns a relative path from outside input (a ZIP entry name, a request path)
// into a safe one, or rejects it.
#pragma once

#include <string>

// Normalises `path` in place (backslashes to "/", leading "/" and "./" removed) and tells
// whether it is a safe relative path.
bool sanitize_relative_path(std::string& path);
