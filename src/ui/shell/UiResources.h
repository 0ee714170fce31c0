#pragma once

// The widgets library is static: its pictures and icons must be registered by the program that links it.
void LoadUiResources();
