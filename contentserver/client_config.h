// The "/client/config" document the launcher answers in place of the game server.
#pragma once

#include <string>
#include <string_view>

// {"realm":<realm as a JSON string>,"version":"desktop-1.0"}, no whitespace. The realm's
// quotation marks, reverse solidi and control characters are escaped; other bytes pass as they are.
std::string client_config_json(std::string_view realm);
