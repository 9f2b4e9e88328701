/*
 * Calls `apply` again only when it refuses the wider mask.
 */
#include "transport/tls_floor.h"

bool set_tls_floor(const std::function<bool(uint32_t protocols)>& apply) {
    return apply(tlsProtocol12 | tlsProtocol13) || apply(tlsProtocol12);
}
