/*
 * Derives each item's availability from three flags that can be set together.
 */
#include "mainwindow/system_menu_model.h"

SystemMenuStates system_menu_states(bool maximized, bool minimized, bool fullscreen) {
    SystemMenuStates states;
    // Fullscreen entered from maximized can leave both flags set; Restore then needs minimized.
    states.restore = minimized || (maximized && !fullscreen);
    states.move = !maximized && !fullscreen;
    states.size = !maximized && !minimized && !fullscreen;
    states.minimize = !minimized;
    states.maximize = !maximized && !fullscreen;
    return states;
}
