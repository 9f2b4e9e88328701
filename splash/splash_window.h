// The splash window shown while the worker installs and updates the client.
#pragma once

#include <windows.h>

// Also how a second start tells a launcher from another program that holds the data folder.
inline constexpr wchar_t splashWindowClassName[] = L"VarnholtSplashWindowClass";

// Creates the splash fonts, registers the class and shows the centred splash window.
void create_splash();

// Destroys the splash window, if there is one, after clearing the handle: the worker, which
// posts to it, and any dialog owner or later destroy see null from then on.
void destroy_splash();
