// The built-in settings of one executable. Each launcher variant compiles this file with its own
// values (a build for the end-to-end tests points at a local server); every other program that
// links varnholt_win gets it compiled once with the cache defaults of build_config.h.
#include "app/build_settings.h"

#ifndef VARNHOLT_DEFAULT_SERVER_HOST
#include "app/build_config.h"
#endif

const char* const defaultServerHost = VARNHOLT_DEFAULT_SERVER_HOST;
const char* const defaultRealm = VARNHOLT_DEFAULT_REALM;
const wchar_t* const downloadPageUrl = VARNHOLT_DOWNLOAD_PAGE_URL;
const char* const updatePublicKeys = VARNHOLT_UPDATE_PUBLIC_KEYS;
