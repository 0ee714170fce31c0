#include "ProgramUpload.h"

#include "programs/ProgramStore.h"
#include "shell/TextUtil.h"

#include <QFile>

QString UploadingPrefix()
{
    return QStringLiteral("Uploading ");
}

void UploadProgramToDisplay(
    CTerminalInterface& terminal, const QString& name, UploadProgressCallback callback, UploadProgress* progress)
{
    std::string text;
    QFile file(ProgramFilePath(name));
    if (IsSafeProgramName(name) && file.open(QIODevice::ReadOnly))
        text = file.readAll().toStdString();
    terminal.UploadAssets(name, callback, progress);
    terminal.UploadProgramFile(ToUtf8(name), text);
}

int UploadPercent(std::uint64_t total, std::uint64_t sent)
{
    const std::uint64_t step = total / 100;
    if (step == 0 || sent == total)
        return 100;
    return static_cast<int>(sent / step);
}

QString UploadStatusText(const UploadProgress& progress)
{
    QString text = ToWide(progress.prefix);
    if (progress.fileCount > 1)
        text += QStringLiteral("%1 of %2 files").arg(progress.fileIndex + 1).arg(progress.fileCount);
    return text;
}
