#include "ThumbnailQueue.h"

#include "Thumbnails.h"

#include <QCoreApplication>
#include <QPointer>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

struct ThumbnailQueue::Worker {
    Maker maker;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<QString> pending;
    bool started = false;
    bool stopping = false;

    static void loop(const std::shared_ptr<Worker>& self, const QPointer<ThumbnailQueue>& queue)
    {
        for (;;) {
            QString video;
            {
                std::unique_lock lock(self->mutex);
                self->wake.wait(lock, [&] { return self->stopping || self->pending; });
                if (self->stopping)
                    return;
                video = *self->pending;
                self->pending.reset();
            }
            QString thumbnail;
            if (!self->maker(video, thumbnail))
                thumbnail.clear();
            // The answer goes through the application object, which outlives every queue, and reaches this
            // queue only if it still exists.
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app,
                [queue, video, thumbnail] {
                    if (queue)
                        Q_EMIT queue->ready(video, thumbnail);
                },
                Qt::QueuedConnection);
        }
    }
};

ThumbnailQueue::ThumbnailQueue(Maker maker, QObject* parent) : QObject(parent), m_worker(std::make_shared<Worker>())
{
    if (maker)
        m_worker->maker = std::move(maker);
    else
        m_worker->maker = [](const QString& video, QString& thumbnail) { return ThumbnailFor(video, thumbnail); };
}

ThumbnailQueue::~ThumbnailQueue()
{
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->stopping = true;
    }
    m_worker->wake.notify_one();
}

void ThumbnailQueue::request(const QString& videoPath)
{
    bool start = false;
    {
        const std::lock_guard lock(m_worker->mutex);
        m_worker->pending = videoPath;
        start = !m_worker->started;
        m_worker->started = true;
    }
    if (start)
        std::thread(&Worker::loop, m_worker, QPointer<ThumbnailQueue>(this)).detach();
    else
        m_worker->wake.notify_one();
}
