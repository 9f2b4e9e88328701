// The texts that name the window's state: the strip's own title and the window caption.
#pragma once

#include <string>

// "Varnholt 6173" with "  ·  [Muted]", "  ·  [Low-Spec]" and always "  ·  [F11 Fullscreen]".
std::wstring title_strip_text(bool muted, bool lowSpec);

// "Varnholt 6173", " [Low-Spec]" when set, then "  ·  [F11 Windowed]" or "  ·  [F11 Fullscreen]".
std::wstring window_caption_text(bool lowSpec, bool fullscreen);
