// The splash window shown while the worker installs and updates the client.
#pragma once

#include <windows.h>

// Creates the splash fonts, registers the class and shows the centred splash window.
void create_splash();
