// The launcher's command identifiers, shared by the menus, the dispatcher and the pure menu model.
#pragma once

constexpr unsigned CMD_FULLSCREEN = 40001;
constexpr unsigned CMD_MUTE = 40010;
constexpr unsigned CMD_CLEAR_CACHE = 40011;
constexpr unsigned CMD_RESET_SITE_DATA = 40012;
constexpr unsigned CMD_RELOAD = 40013;
constexpr unsigned CMD_LOW_SPEC = 40014;
constexpr unsigned CMD_OPEN_DATA_FOLDER = 40015;
