/*
 * Computes MD5 digests as lower-case hex, either of a buffer or of a file streamed in fixed
 * blocks, so memory does not grow with file size. A file that cannot be opened is never read and
 * gives the digest of no bytes.
 */
#include "Md5.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

constexpr qint64 kBlockSize = 4096;

std::string HexResult(const QCryptographicHash& hash)
{
    return hash.result().toHex().toStdString();
}

} // namespace

std::string Md5OfBuffer(std::string_view bytes)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return HexResult(hash);
}

std::string Md5OfFile(const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        char block[kBlockSize];
        for (;;) {
            const qint64 count = file.read(block, kBlockSize);
            // 0 means end of file and a negative count means an error; both end the loop, and
            // file.error() tells them apart below.
            if (count <= 0)
                break;
            hash.addData(QByteArrayView(block, count));
        }
        // A read error part-way must not pass for the digest of a shorter file.
        if (file.error() != QFileDevice::NoError)
            hash.reset();
    }
    return HexResult(hash);
}
