/*
 * Each request becomes a task on a background worker that runs the maker and posts its answer back
 * to the GUI thread as the ready signal.
 */
#include "ThumbnailQueue.h"

#include "Thumbnails.h"
#include "shell/BackgroundWorker.h"

#include <QPointer>

ThumbnailQueue::ThumbnailQueue(Maker maker, QObject* parent)
    : QObject(parent),
      m_maker(maker ? std::move(maker)
                    : Maker([](const QString& video, QString& thumbnail) { return ThumbnailFor(video, thumbnail); })),
      m_worker(std::make_unique<BackgroundWorker>())
{
}

ThumbnailQueue::~ThumbnailQueue() = default;

void ThumbnailQueue::request(const QString& videoPath)
{
    // The maker is copied into the task, and the QPointer lets the posted answer skip emitting
    // once the queue is gone.
    m_worker->run([maker = m_maker, videoPath, queue = QPointer<ThumbnailQueue>(this)] {
        QString thumbnail;
        if (!maker(videoPath, thumbnail))
            thumbnail.clear();
        PostToGuiThread([queue, videoPath, thumbnail] {
            if (queue)
                Q_EMIT queue->ready(videoPath, thumbnail);
        });
    });
}
