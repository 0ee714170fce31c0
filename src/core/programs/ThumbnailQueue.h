#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class BackgroundWorker;

// Video thumbnails made off the GUI thread, one at a time: ffmpeg may take its full time-out and the
// window must not wait for it. A request made while another waits takes its place (only the latest video
// the user chose matters); the one under way finishes and is answered too. Nothing ever waits for the
// worker: destroying the queue drops what has not started, and a run under way ends on its own.
class ThumbnailQueue final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThumbnailQueue)

public:
    // ThumbnailFor's shape: true with the path of a still picture of the video.
    using Maker = std::function<bool(const QString& videoPath, QString& thumbnailPath)>;

    // An empty maker means ThumbnailFor with the ffmpeg it finds.
    explicit ThumbnailQueue(Maker maker = {}, QObject* parent = nullptr);
    ~ThumbnailQueue() override;

    void request(const QString& videoPath);

Q_SIGNALS:
    // On the GUI thread; the thumbnail path is empty when none could be made.
    void ready(const QString& videoPath, const QString& thumbnailPath);

private:
    Maker m_maker;
    std::unique_ptr<BackgroundWorker> m_worker;
};
