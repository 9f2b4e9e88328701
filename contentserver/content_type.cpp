#include "contentserver/content_type.h"

#include <string>

#include "app/text_util.h"

namespace {

struct ContentTypeRow {
    std::string_view suffix;
    std::string_view contentType;
};

constexpr ContentTypeRow contentTypeRows[] = {
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".json", "application/json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".svg", "image/svg+xml"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".xml", "application/xml"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".avif", "image/avif"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".wav", "audio/wav"},
    {".ogg", "audio/ogg"},
    {".mp3", "audio/mpeg"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".webmanifest", "application/manifest+json"},
    {".csv", "text/csv; charset=utf-8"},
    {".glb", "model/gltf-binary"},
    {".gltf", "model/gltf+json"},
    // Source maps are JSON documents.
    {".map", "application/json; charset=utf-8"},
};

}  // namespace

std::string_view content_type_for(std::string_view relativePath) {
    const std::string lowered = ascii_lower(relativePath);
    for (const ContentTypeRow& row : contentTypeRows) {
        if (ends_with(lowered, row.suffix)) {
            // The view points at a string literal, not at the lowered copy, so it stays valid
            // after the return.
            return row.contentType;
        }
    }
    return "application/octet-stream";
}
