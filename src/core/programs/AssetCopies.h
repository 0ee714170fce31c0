#pragma once

#include <QHash>
#include <QString>

#include <string>
#include <vector>

// Copies chosen files into one program's assets folder, each under a name of its own that the store, a
// USB drive and the display upload all take: a file name outside the safe set (a time of day "12:30",
// "?") is stored with those characters as "_", and two different files of one name get "_2", "_3", ...
// A file the program already holds keeps its copy.
class AssetCopies final {
public:
    // `heldPaths`: the copies in the assets folder that the program keeps (their names are taken).
    AssetCopies(QString assetsFolder, const std::vector<QString>& heldPaths);

    // The copy's path; empty (Err record) when the file cannot be read or stored.
    QString copy(const QString& source);

private:
    QString m_assets;
    QHash<QString, std::string> m_taken; // stored name → digest, empty until a clash asks for it
    QHash<QString, QString> m_copied; // source path → its copy
};
