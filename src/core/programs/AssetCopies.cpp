#include "AssetCopies.h"

#include "ProgramRecord.h"
#include "shell/FileUtil.h"
#include "shell/Log.h"
#include "shell/Md5.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QFileInfo>

namespace {

// What no store, drive or display takes in a file name.
constexpr QStringView kUnsafeCharacters = u"\\/:*?\"<>|";
// Far more than one program holds files of one name.
constexpr int kMostNameVariants = 10000;

QString NameVariant(const QString& name, int number)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype stemEnd = dot > 0 ? dot : name.size();
    return name.left(stemEnd) + u'_' + QString::number(number) + name.mid(stemEnd);
}

} // namespace

QString StoredAssetName(const QString& fileName)
{
    QString name = fileName;
    for (QChar& c : name) {
        if (c == u' ' || c.category() == QChar::Other_Control || kUnsafeCharacters.contains(c))
            c = u'_';
    }
    if (name.isEmpty() || name == u"." || name == u"..")
        name = QStringLiteral("asset");
    return name;
}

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
    const std::string digest = Md5OfFile(source);
    QString name = base;
    for (int number = 2; m_taken.contains(name); ++number) {
        // The same bytes under the same name are one asset.
        std::string& held = m_taken[name];
        if (held.empty())
            held = Md5OfFile(JoinPath(m_assets, name));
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
