/*
 * Assembles the JSON text by hand, with append_json_string supplying the quoted realm.
 */
#include "contentserver/client_config.h"

#include "app/json_string.h"

std::string client_config_json(std::string_view realm) {
    std::string json = "{\"realm\":";
    append_json_string(json, realm);
    json += ",\"version\":\"desktop-1.0\"}";
    return json;
}
