// The browser environment starts while the worker runs; the main window and the controller follow
// once both the worker's done message and the environment are there, in whichever order.
#pragma once

#include <functional>

// The splash window's handling of the worker's done message.
void on_worker_done();

// The environment handler's success path, once the environment is kept in the application state.
void on_environment_ready();

// Runs a failure outcome of the browser start (its dialog and the quit) now, or, while the worker
// is still at work, once its done message has come: no dialog over a running download.
void after_worker(std::function<void()> outcome);
