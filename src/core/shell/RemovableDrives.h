#pragma once

#include <QString>

#include <functional>
#include <vector>

struct RemovableDrive {
    QString root; // the mount path, shown to the user and used as the drive's root folder
    QString label; // the volume label, may be empty
};

// Mounted removable volumes that are ready and readable, plus the folders listed in
// LUMASLAB_REMOVABLE_ROOTS, ordered by root.
std::vector<RemovableDrive> ListRemovableDrives();

// Where a dialog takes its drives from; tests hand in folders of their own.
using RemovableDriveLister = std::function<std::vector<RemovableDrive>()>;

// The listed drive whose root is the given folder (trailing separators and "." pieces aside, links
// followed); an empty root when the folder is not a removable drive.
RemovableDrive FindRemovableDrive(const QString& root);
