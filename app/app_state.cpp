/*
 * Builds the shared state on the first call, seeding the built-in server host and realm.
 */
#include "app/app_state.h"

namespace {

AppState& make_state() {
    static AppState state;
    state.serverHost = defaultServerHost;
    state.realm = defaultRealm;
    return state;
}

} // namespace

AppState& app_state() {
    static AppState& state = make_state();
    return state;
}
