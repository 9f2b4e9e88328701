#include "app/app_state.h"

#include "app/build_config.h"

namespace {

AppState& make_state() {
    static AppState state;
    state.serverHost = VARNHOLT_DEFAULT_SERVER_HOST;
    state.realm = VARNHOLT_DEFAULT_REALM;
    return state;
}

} // namespace

AppState& app_state() {
    static AppState& state = make_state();
    return state;
}

const char* const defaultServerHost = VARNHOLT_DEFAULT_SERVER_HOST;
const char* const defaultRealm = VARNHOLT_DEFAULT_REALM;
const wchar_t* const downloadPageUrl = VARNHOLT_DOWNLOAD_PAGE_URL;
