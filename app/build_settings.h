// The built-in settings of this build, compiled into each executable (app/build_settings.cpp).
#pragma once

extern const char* const defaultServerHost;
extern const char* const defaultRealm;
extern const wchar_t* const downloadPageUrl;
// The update signing keys (updater/update_keys.h); empty when updates need no signature.
extern const char* const updatePublicKeys;
