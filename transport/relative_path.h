// The one rule that turns a relative path from outside input (a ZIP entry name, a file list's
// name, a request path) into a safe one, or rejects it.
#pragma once

#include <string>

// What the rule makes of a path:
// - accepted: a safe relative path, in its normalised form;
// - skipped: a path Windows would open as something else than the file it names ("." and ".."
//   segments, a segment ending in a dot or a space, a device name such as "aux.js") or no path
//   at all: an update leaves such an entry out and installs the rest;
// - refused: a name no Windows file can have (a control character 0-31 or one of < > : " | ? *):
//   an update that holds one is not a client the launcher can write, and is refused as a whole.
enum class PathVerdict { accepted, skipped, refused };

// Normalises `path` in place (backslashes to "/", leading "/" and "./" removed) and judges it.
PathVerdict judge_relative_path(std::string& path);

// Normalises `path` in place and tells whether it is accepted.
bool sanitize_relative_path(std::string& path);
