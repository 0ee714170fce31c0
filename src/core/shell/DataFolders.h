#pragma once

#include <QString>

enum class DataFolderKind { Logs, Programs, Devices, Thumbnails };

// The per-user data folder of a kind, e.g. <local app data>/Lumaslab/Logs. Creating it is the caller's business.
QString DataFolderPath(DataFolderKind kind);
