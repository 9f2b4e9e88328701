// The Content-Type the content server sends for a file of the installed client.
#pragma once

#include <string_view>

// Content type of a relative path, chosen by its end after ASCII lower-casing: the web's own
// types for pages, scripts, styles, data, images, fonts, audio, video and 3D models; anything
// unknown (no extension, .bin, .data) is "application/octet-stream".
std::string_view content_type_for(std::string_view relativePath);
