// The Content-Type the content server sends for a file of the installed client.
#pragma once

#include <string_view>

// Content type of a relative path, chosen by its end after ASCII lower-casing; anything unknown
// (no extension, .webmanifest, .map, .gif) is "application/octet-stream".
std::string_view content_type_for(std::string_view relativePath);
