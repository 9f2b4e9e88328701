// The built-in settings of one launcher build. varnholt_win carries the defaults; each launcher
// executable compiles this file itself with its own values (a build for the end-to-end tests
// points at a local server), and an object of the executable wins over the archive's copy.
#include "app/app_state.h"

#ifndef VARNHOLT_DEFAULT_SERVER_HOST
#include "app/build_config.h"
#endif

const char* const defaultServerHost = VARNHOLT_DEFAULT_SERVER_HOST;
const char* const defaultRealm = VARNHOLT_DEFAULT_REALM;
const wchar_t* const downloadPageUrl = VARNHOLT_DOWNLOAD_PAGE_URL;
const char* const updatePublicKeys = VARNHOLT_UPDATE_PUBLIC_KEYS;
