// The title strip's colours, as red, green, blue.
#pragma once

// Gives the strip's painter its palette as compile-time constants, plus one function that picks
// the gear button's three colours from two flags. The type is free of Windows headers;
// title_paint.cpp turns it into a COLORREF when it draws.
struct Rgb {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb stripBackground{14, 19, 28};
inline constexpr Rgb stripBottomLine{68, 56, 30};
inline constexpr Rgb fullscreenFill{11, 16, 24};
inline constexpr Rgb iconHover{28, 36, 50};
inline constexpr Rgb captionButtonHover{34, 42, 58};
inline constexpr Rgb closeHover{196, 43, 28};
inline constexpr Rgb closeHoverGlyph{255, 255, 255};
inline constexpr Rgb titleTextActive{226, 232, 240};
inline constexpr Rgb titleTextInactive{138, 148, 166};
inline constexpr Rgb glyphActive{214, 222, 234};
inline constexpr Rgb glyphInactive{138, 148, 166};

struct GearColours {
    Rgb background;
    Rgb outline;
    Rgb gear;
};

// The gear button's colours by mute state and hover.
constexpr GearColours gear_colours(bool muted, bool hovered) {
    // Mute turns the button red. Hover changes only background and outline: the gear keeps its
    // colour in both branches, and unmuted hover lifts the outline to that same gold.
    if (muted) {
        return hovered ? GearColours{{66, 28, 28}, {230, 122, 106}, {255, 200, 190}}
                       : GearColours{{46, 22, 24}, {168, 82, 72}, {255, 200, 190}};
    }
    return hovered ? GearColours{{34, 44, 62}, {243, 214, 120}, {243, 214, 120}}
                   : GearColours{{22, 29, 42}, {118, 96, 44}, {243, 214, 120}};
}
