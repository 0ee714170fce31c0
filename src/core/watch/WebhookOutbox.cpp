/*
 * Keeps the webhook posts still waiting to be sent, in memory and in a JSON file under a "posts"
 * array. load fills the queue from the file, and save rewrites the file from the queue; add,
 * settle and due change or read memory only, so a caller saves after changing. The expected cycle
 * is due to pick posts, one try each, then settle by id, which drops a post once sent or given up
 * and otherwise sets its next try with a doubling wait. Ids come from m_nextId in memory and are
 * not stored, so they are new after each load.
 */
#include "WebhookOutbox.h"

#include "shell/JsonStore.h"

#include <algorithm>

namespace {

constexpr JsonLimits kOutboxLimits{64 * 1024 * 1024, 8, 20000};

bool IsOutbox(const Json::Value& document)
{
    // A document counts as an outbox only when it is an object holding a "posts" array.
    return document.isObject() && document["posts"].isArray();
}

JsonStoreFile Store(const QString& path)
{
    return {path, "Webhook outbox", kOutboxLimits, IsOutbox};
}

QDateTime ReadTime(const Json::Value& value)
{
    return value.isString() ? QDateTime::fromString(QString::fromStdString(value.asString()), Qt::ISODateWithMs)
                            : QDateTime();
}

std::string TimeText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

} // namespace

WebhookOutbox::WebhookOutbox(QString path) : m_path(std::move(path)) { }

bool WebhookOutbox::load()
{
    m_posts.clear();
    Json::Value document;
    // A damaged file leaves the queue empty and load reports false.
    if (ReadJsonStore(Store(m_path), document) == JsonStoreState::Damaged) {
        LoadJsonStore(Store(m_path), document); // moves it aside
        return false;
    }
    // Any other state than Read, such as no file, leaves the queue empty and counts as success.
    if (LoadJsonStore(Store(m_path), document) != JsonStoreState::Read)
        return true;
    for (const Json::Value& entry : document["posts"]) {
        Post post;
        // Entries with a missing or wrongly typed field are skipped without a fault.
        if (!entry.isObject() || !entry["url"].isString() || !entry["body"].isString() || !entry["attempts"].isInt())
            continue;
        post.url = entry["url"].asString();
        post.body = entry["body"].asString();
        post.attempts = entry["attempts"].asInt();
        post.firstTry = ReadTime(entry["firstTry"]);
        post.nextTry = ReadTime(entry["nextTry"]);
        // A record this program could not have written is left out rather than sent.
        if (post.body.size() > kMostBodyBytes || !post.firstTry.isValid() || !post.nextTry.isValid()
            || m_posts.size() >= kMostPosts)
            continue;
        post.id = m_nextId++;
        m_posts.push_back(std::move(post));
    }
    return true;
}

bool WebhookOutbox::save() const
{
    return UpdateJsonStore(Store(m_path), [this](Json::Value& document) {
        // The whole document is replaced, so entries dropped from memory vanish from the file too.
        document = Json::Value(Json::objectValue);
        Json::Value& posts = document["posts"] = Json::Value(Json::arrayValue);
        for (const Post& post : m_posts) {
            Json::Value entry(Json::objectValue);
            entry["url"] = post.url;
            entry["body"] = post.body;
            entry["attempts"] = post.attempts;
            // Times are stored in UTC with milliseconds, the form ReadTime parses.
            entry["firstTry"] = TimeText(post.firstTry);
            entry["nextTry"] = TimeText(post.nextTry);
            posts.append(std::move(entry));
        }
        return true;
    });
}

std::vector<WebhookOutbox::Post> WebhookOutbox::add(
    const std::string& url, const std::string& body, const QDateTime& now)
{
    std::vector<Post> pushedOut;
    // At the limit the oldest posts leave from the front and are returned so the caller can
    // account for them.
    while (m_posts.size() >= kMostPosts) {
        pushedOut.push_back(std::move(m_posts.front()));
        m_posts.erase(m_posts.begin());
    }
    Post post;
    post.id = m_nextId++;
    post.url = url;
    // Truncating to kMostBodyBytes keeps the post within what load accepts.
    post.body = body.substr(0, kMostBodyBytes);
    post.firstTry = now.toUTC();
    // nextTry equals firstTry, so a new post is due at once.
    post.nextTry = post.firstTry;
    m_posts.push_back(std::move(post));
    return pushedOut;
}

std::vector<WebhookOutbox::Post> WebhookOutbox::due(const QDateTime& now) const
{
    std::vector<Post> due;
    for (const Post& post : m_posts) {
        if (post.nextTry <= now)
            due.push_back(post);
    }
    return due;
}

WebhookOutbox::Settled WebhookOutbox::settle(long long id, bool sent, const QDateTime& now)
{
    const auto found = std::find_if(m_posts.begin(), m_posts.end(), [id](const Post& post) { return post.id == id; });
    // An unknown id, e.g. a post pushed out by add meanwhile, reports GivenUp.
    if (found == m_posts.end())
        return Settled::GivenUp;
    if (sent) {
        m_posts.erase(found);
        return Settled::Sent;
    }
    ++found->attempts;
    // A clock set back must not keep a post for days: the hour then counts from now.
    if (now < found->firstTry)
        found->firstTry = now.toUTC();
    // A post is dropped once kGiveUpAfter has passed since its first try.
    if (found->firstTry.secsTo(now) >= kGiveUpAfter.count()) {
        m_posts.erase(found);
        return Settled::GivenUp;
    }
    const long long wait
        = std::min<long long>(kLongestWait.count(), kFirstWait.count() << std::min(found->attempts - 1, 16));
    found->nextTry = now.toUTC().addSecs(wait);
    return Settled::Retry;
}
