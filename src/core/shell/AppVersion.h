#pragma once

// Shown in the main window's title and written to the log at start.
inline constexpr char kVersionText[] = "v3.6";
inline constexpr char kProductName[] = "Lumaslab";
