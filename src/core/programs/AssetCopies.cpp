#include "AssetCopies.h"

#include "ProgramRecord.h"
#include "shell/FileUtil.h"
#include "shell/Log.h"
#include "shell/Md5.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QFileInfo>

namespace {

// Far more than one program holds files of one name.
constexpr int kMostNameVariants = 10000;

QString NameVariant(const QString& name, int number)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype stemEnd = dot > 0 ? dot : name.size();
    return name.left(stemEnd) + u'_' + QString::number(number) + name.mid(stemEnd);
}

// The name a chosen file is stored under before any clash: spaces, as the store always did, and the
// characters no store, drive or display takes become "_".
QString StoredAssetName(const QString& fileName)
{
    QString name = fileName;
    for (QChar& c : name) {
        if (c == u' ' || IsUnsafeFileNameCharacter(c))
            c = u'_';
    }
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("asset");
    return name;
}

} // namespace

AssetCopies::AssetCopies(QString assetsFolder, const std::vector<QString>& heldPaths)
    : m_assets(std::move(assetsFolder))
{
    for (const QString& held : heldPaths) {
        if (ParentPart(held) == m_assets)
            m_taken.insert(FileNamePart(held), std::string());
    }
}

QString AssetCopies::copy(const QString& source)
{
    if (const auto done = m_copied.constFind(source); done != m_copied.constEnd())
        return *done;
    if (!QFileInfo(source).isFile()) {
        LogErr("Cannot store the asset ", ToUtf8(source), ": the file is not there");
        return {};
    }
    if (ParentPart(source) == m_assets) {
        m_copied.insert(source, source);
        return source;
    }
    const QString base = StoredAssetName(AssetFileName(source));
    // Digests only when names clash: a file is hashed once more by whoever builds its item.
    std::string digest;
    QString name = base;
    for (int number = 2; m_taken.contains(name); ++number) {
        // The same bytes under the same name are one asset.
        std::string& held = m_taken[name];
        if (held.empty())
            held = Md5OfFile(JoinPath(m_assets, name));
        if (digest.empty())
            digest = Md5OfFile(source);
        if (held == digest)
            break;
        if (number > kMostNameVariants) {
            LogErr("Cannot store the asset ", ToUtf8(source), ": too many files named ", ToUtf8(base));
            return {};
        }
        name = NameVariant(base, number);
    }
    const QString target = JoinPath(m_assets, name);
    if (!m_taken.contains(name) && !CopyFileOver(source, target)) {
        LogErr("Cannot store the asset ", ToUtf8(source), " as ", ToUtf8(target));
        return {};
    }
    m_taken.insert(name, digest);
    m_copied.insert(source, target);
    return target;
}
