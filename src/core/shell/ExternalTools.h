#pragma once

#include <QString>

// The video converter program beside the application's executable.
QString VideoConverterPath(const QString& applicationFolder);

// A folder of that name does not count.
bool IsProgramFile(const QString& path);
