#pragma once

#include <set>
#include <string>
#include <string_view>

// The device information assumed for a display that serves neither info page.
inline constexpr std::string_view LegacyDefaultInfo
    = R"({ "model": "Glowpad1.9", "width": 288, "height": 972, "controller": "c7v2", "port_count": 6, "max_width": 1920, "max_height": 1080 })";

// Serials (as reported in discovery replies) of the legacy displays that keep the default model;
// other legacy displays are shown as "Glowpad".
const std::set<std::string, std::less<>>& LegacySerials();
