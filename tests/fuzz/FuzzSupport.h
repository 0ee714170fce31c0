#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

// Shared by the fuzz targets: a private data folder and a silent log, so that a campaign never touches
// the user's store and the log cannot fill the disk.

// Points XDG_DATA_HOME at a fresh folder (removed at exit) and sends log records to /dev/null. Once per
// process, from LLVMFuzzerInitialize.
void PrepareFuzzProcess();

// The private folder made by PrepareFuzzProcess.
QString FuzzRoot();

// Removes the "Lumaslab" data folder with everything moved aside in it, so every input starts from an
// empty store.
void ClearStore();

// Writes the bytes to the file, making its folders; false when it could not be written.
bool WriteBytes(const QString& path, const std::uint8_t* data, std::size_t size);

inline std::string_view AsText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}
