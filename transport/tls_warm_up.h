// The once-per-process work of the first HTTPS connection, started ahead of it.
#pragma once

// Opens and closes the system's root certificate store on a short-lived thread of its own, so
// that the first TLS connection finds it ready; returns at once. Failures are ignored: the
// connection then does the same work itself.
void start_tls_warm_up();
