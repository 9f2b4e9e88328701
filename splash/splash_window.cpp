#include "splash/splash_window.h"

// The splash window arrives with the splash and main-window work; until then start-up shows
// nothing and the message loop runs until it is told to quit.
void create_splash() {}
