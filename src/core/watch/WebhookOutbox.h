#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Webhook posts that have not gone yet. A post that fails is tried again after 10 s, then twice as long
// each time up to 10 minutes, until an hour after its first try; then it is given up (the caller records
// "alert failed"). The outbox is kept in a file beside the history, so posts waiting when the watcher
// stops go when it starts again. Bounded: at most kMostPosts waiting (a new one beyond that pushes the
// oldest out, which counts as given up) and kMostBodyBytes a body; a file that is not an outbox this
// program wrote is moved aside and the outbox starts empty.
class WebhookOutbox final {
public:
    static constexpr std::size_t kMostPosts = 1000;
    static constexpr std::size_t kMostBodyBytes = 16 * 1024;
    static constexpr std::chrono::seconds kFirstWait{10};
    static constexpr std::chrono::seconds kLongestWait{600};
    static constexpr std::chrono::seconds kGiveUpAfter{3600};

    struct Post {
        long long id = 0;
        std::string url;
        std::string body;
        QDateTime firstTry; // UTC
        QDateTime nextTry;
        int attempts = 0;
    };
    enum class Settled { Sent, Retry, GivenUp };

    explicit WebhookOutbox(QString path);

    // What the file holds; false (Err record) when it was damaged and moved aside.
    bool load();
    // Writes the outbox as it is now; false (Err record) when it could not be written.
    bool save() const;

    // A new post, due at once. The posts pushed out to make room for it, given up.
    std::vector<Post> add(const std::string& url, const std::string& body, const QDateTime& now);
    // The posts due at `now`, oldest first.
    std::vector<Post> due(const QDateTime& now) const;
    // After an attempt at the post: sent, to be tried again, or given up (then gone from the outbox).
    Settled settle(long long id, bool sent, const QDateTime& now);

    const std::vector<Post>& posts() const { return m_posts; }

private:
    QString m_path;
    std::vector<Post> m_posts;
    long long m_nextId = 1;
};
