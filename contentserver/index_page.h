// Adapting the web client's start page to the desktop launcher.
#pragma once

#include <string>
#include <string_view>

// Texts the start page is matched against and the script injected into it, byte for byte.
inline constexpr std::string_view apkFlagOn = "window.__TAVRINE_APK__=true;";
inline constexpr std::string_view apkFlagOff = "window.__TAVRINE_APK__=false;";
inline constexpr std::string_view loadingOverlayStyle = "<style>.loading-overlay-dock{";
inline constexpr std::string_view scriptEnd = "</script>";
inline constexpr std::string_view headTag = "<head>";
inline constexpr std::string_view desktopFlagScript = "<script>window.__TAVRINE_DESKTOP__=true;";
inline constexpr std::string_view lowSpecScript =
    "window.__TAVRINE_LOW_SPEC__=true;try{if((window.devicePixelRatio||1)>1.5){Object."
    "defineProperty(window,'devicePixelRatio',{get:()=>1.5,configurable:true});}}catch{}";

// The script that goes first into the head: the desktop flag and, in low-spec mode, the
// low-spec flag with a device-pixel-ratio cap of 1.5.
std::string index_page_injection(bool lowSpec);

// Turns the page's APK flag off (dropping a loading-overlay style that stands before it, up to
// the end of the flag's script) and injects index_page_injection right after the first
// "<head>". Works on bytes; a page without the markers is returned with at most the injection.
std::string rewrite_index_page(std::string_view page, bool lowSpec);
