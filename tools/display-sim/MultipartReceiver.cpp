/*
 * Splits a multipart/form-data body into parts as bytes arrive. feed() appends to a pending
 * buffer, and process() walks a state machine from preamble through delimiter, part head and part
 * body until the closing delimiter or an error. Between calls, only the tail that could still
 * begin a delimiter is held back. startPart() opens a spool file for file parts and a fresh MD5
 * for every part; partData() hashes the bytes and keeps or writes them; endPart() stores the
 * digest and closes the file. Once the state is Done or Broken, further input is ignored.
 */
#include "MultipartReceiver.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <strings.h>

namespace {

// A part head that grows past 16 KiB without its blank line makes the body Broken, so the pending
// buffer cannot grow without end while waiting for it.
constexpr size_t kMaxPartHead = 16 * 1024;

// Shared by every receiver in the process, so spool files get distinct names (part-0, part-1 and
// so on) even when connections run on several threads.
std::atomic<unsigned long long> g_spoolCounter{0};

// The value of `key="..."` (or key=token) inside a header line such as Content-Disposition.
std::string ParameterOf(const std::string& line, const std::string& key)
{
    size_t at = 0;
    while ((at = line.find(key + '=', at)) != std::string::npos) {
        // The key must start a parameter, so a search for name= does not stop inside filename=. A
        // miss moves past the match and keeps searching.
        const bool starts = at == 0 || line[at - 1] == ' ' || line[at - 1] == ';' || line[at - 1] == '\t';
        at += key.size() + 1;
        if (!starts)
            continue;
        if (at < line.size() && line[at] == '"') {
            const size_t end = line.find('"', at + 1);
            // A quoted value runs to the next quote; with no closing quote, the rest of the line
            // is taken.
            return line.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        }
        const size_t end = line.find(';', at);
        return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return {};
}

} // namespace

MultipartReceiver::MultipartReceiver(const std::string& boundary, std::string spoolFolder)
    : m_delimiter("\r\n--" + boundary),
      m_spoolFolder(std::move(spoolFolder)),
      m_searcher(m_delimiter.cbegin(), m_delimiter.cend())
{
    // The first delimiter has no line break in front of it; pretend it had one.
    m_pending = "\r\n";
}

MultipartReceiver::~MultipartReceiver()
{
    if (m_file)
        std::fclose(m_file);
}

std::string MultipartReceiver::BoundaryOf(const std::string& contentType)
{
    constexpr char kType[] = "multipart/form-data";
    if (strncasecmp(contentType.c_str(), kType, sizeof kType - 1) != 0)
        return {};
    std::string boundary = ParameterOf(contentType, "boundary");
    // A boundary longer than 70 characters is treated as no boundary at all.
    return boundary.size() > 70 ? std::string() : boundary;
}

void MultipartReceiver::feed(const char* data, size_t length)
{
    if (m_state == State::Done || m_state == State::Broken)
        return;
    m_pending.append(data, length);
    process();
}

bool MultipartReceiver::finish()
{
    // Ending while a file part is still open closes its spool file and stores the digest of what
    // arrived, but the body still counts as Broken.
    if (m_state != State::Done) {
        if (m_file)
            endPart();
        m_state = State::Broken;
    }
    return m_state == State::Done;
}

void MultipartReceiver::process()
{
    size_t used = 0;
    for (;;) {
        const auto begin = m_pending.cbegin() + static_cast<std::ptrdiff_t>(used);
        if (m_state == State::Preamble || m_state == State::PartBody) {
            const auto found = std::search(begin, m_pending.cend(), m_searcher);
            if (found == m_pending.cend()) {
                // Keep what could still be the start of a delimiter.
                const size_t available = m_pending.size() - used;
                // With a 10-character boundary the delimiter is 14 bytes, so at most 13 trailing
                // bytes stay pending; a whole delimiter there would already have been found.
                const size_t keep = std::min(available, m_delimiter.size() - 1);
                if (m_state == State::PartBody)
                    partData(m_pending.data() + used, available - keep);
                used += available - keep;
                break;
            }
            const size_t at = static_cast<size_t>(found - m_pending.cbegin());
            if (m_state == State::PartBody) {
                partData(m_pending.data() + used, at - used);
                endPart();
            }
            // Skips the delimiter itself, including the line break that ends the previous part's
            // data.
            used = at + m_delimiter.size();
            m_state = State::AfterDelimiter;
        } else if (m_state == State::AfterDelimiter) {
            if (m_pending.size() - used < 2)
                break;
            // Two dashes right after a delimiter mark the closing one.
            if (m_pending.compare(used, 2, "--") == 0) {
                m_state = State::Done;
                used = m_pending.size(); // the epilogue means nothing
                break;
            }
            if (m_pending.compare(used, 2, "\r\n") != 0) {
                m_state = State::Broken;
                break;
            }
            used += 2;
            m_state = State::PartHead;
        } else if (m_state == State::PartHead) {
            const size_t end = m_pending.find("\r\n\r\n", used);
            if (end == std::string::npos) {
                if (m_pending.size() - used > kMaxPartHead)
                    m_state = State::Broken;
                break;
            }
            // The head keeps the line break of its last header line, so startPart() can split
            // every line on CR LF.
            const std::string head = m_pending.substr(used, end + 2 - used);
            used = end + 4;
            m_state = startPart(head) ? State::PartBody : State::Broken;
        } else {
            break;
        }
    }
    m_pending.erase(0, used);
    if (m_state == State::Done || m_state == State::Broken)
        m_pending.clear();
}

bool MultipartReceiver::startPart(const std::string& head)
{
    FormPart part;
    size_t at = 0;
    while (at < head.size()) {
        const size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        if (strncasecmp(line.c_str(), "Content-Disposition:", 20) == 0) {
            part.name = ParameterOf(line, "name");
            if (line.find("filename=") != std::string::npos) {
                part.isFile = true;
                part.fileName = ParameterOf(line, "filename");
            }
        }
    }
    if (part.isFile) {
        part.spoolPath = m_spoolFolder + "/part-" + std::to_string(g_spoolCounter.fetch_add(1));
        m_file = std::fopen(part.spoolPath.c_str(), "wb");
        if (!m_file)
            return false;
    }
    // Every part, text or file, gets a fresh digest, which endPart() reads when the next delimiter
    // closes the part.
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
    m_parts.push_back(std::move(part));
    return true;
}

void MultipartReceiver::partData(const char* data, size_t length)
{
    if (length == 0 || m_parts.empty())
        return;
    FormPart& part = m_parts.back();
    part.size += length;
    m_hash->addData(QByteArrayView(data, static_cast<qsizetype>(length)));
    if (m_file) {
        if (std::fwrite(data, 1, length, m_file) != length)
            m_state = State::Broken;
    } else {
        part.value.append(data, length);
    }
}

void MultipartReceiver::endPart()
{
    if (m_parts.empty())
        return;
    m_parts.back().md5 = m_hash->result().toHex().toStdString();
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
