// The built-in settings of one launcher build. Compiled into each executable on its own (not
// into varnholt_win), so that a build for the end-to-end tests can point at a local server.
#include "app/app_state.h"

#ifndef VARNHOLT_DEFAULT_SERVER_HOST
#include "app/build_config.h"
#endif

const char* const defaultServerHost = VARNHOLT_DEFAULT_SERVER_HOST;
const char* const defaultRealm = VARNHOLT_DEFAULT_REALM;
const wchar_t* const downloadPageUrl = VARNHOLT_DOWNLOAD_PAGE_URL;
