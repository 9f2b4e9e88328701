#include "webview/early_environment.h"

#include <utility>

#include "app/app_state.h"
#include "mainwindow/main_window.h"
#include "webview/environment.h"

namespace {

bool workerDone = false;
bool environmentWaiting = false;
std::function<void()> pendingFailure;

// Without a worker (it could not be started) nothing will ever post its done message.
bool worker_at_work() {
    return app_state().workerThread != nullptr && !workerDone;
}

void create_window_and_controller() {
    AppState& app = app_state();
    if (app.mainWindow == nullptr) {
        create_main_window();
        if (app.mainWindow == nullptr) {
            return;
        }
    }
    create_webview_controller();
}

} // namespace

void on_worker_done() {
    workerDone = true;
    if (pendingFailure) {
        std::function<void()> outcome = std::move(pendingFailure);
        pendingFailure = nullptr;
        outcome();
        return;
    }
    if (environmentWaiting) {
        environmentWaiting = false;
        create_window_and_controller();
    }
}

void on_environment_ready() {
    if (worker_at_work()) {
        environmentWaiting = true;
        return;
    }
    create_window_and_controller();
}

void after_worker(std::function<void()> outcome) {
    if (worker_at_work()) {
        // The first failure ends the run; a later one has nothing left to report.
        if (!pendingFailure) {
            pendingFailure = std::move(outcome);
        }
        return;
    }
    outcome();
}
