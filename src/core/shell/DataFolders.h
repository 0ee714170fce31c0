#pragma once

#include <QString>

enum class DataFolderKind { Logs, Programs, Devices, Thumbnails, Watch };

// The per-user data folder, <local app data>/Lumaslab, which holds the folders below and the files that
// belong to none of them (watch.json).
QString DataRootPath();

// The per-user data folder of a kind, e.g. <local app data>/Lumaslab/Logs. Creating it is the caller's business.
QString DataFolderPath(DataFolderKind kind);
