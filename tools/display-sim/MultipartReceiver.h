#pragma once

#include "HttpMessage.h"

#include <QCryptographicHash>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Takes a multipart/form-data body as it arrives, in pieces of any size, and never holds more than a
// piece of it: text parts are kept, file parts go straight to a spool file with their digest taken
// on the way, so a body of any size costs no memory.
class MultipartReceiver final {
public:
    MultipartReceiver(const std::string& boundary, std::string spoolFolder);
    ~MultipartReceiver();
    MultipartReceiver(const MultipartReceiver&) = delete;
    MultipartReceiver& operator=(const MultipartReceiver&) = delete;

    void feed(const char* data, size_t length);
    // True when the body was well formed up to and including the closing delimiter.
    bool finish();
    std::vector<FormPart> takeParts() { return std::move(m_parts); }

    // The boundary of a Content-Type value, or empty when it is not multipart/form-data.
    static std::string BoundaryOf(const std::string& contentType);

private:
    enum class State { Preamble, AfterDelimiter, PartHead, PartBody, Done, Broken };

    void process();
    bool startPart(const std::string& head);
    void partData(const char* data, size_t length);
    void endPart();

    std::string m_delimiter; // CR LF "--" boundary
    std::string m_spoolFolder;
    State m_state = State::Preamble;
    std::string m_pending;
    std::vector<FormPart> m_parts;
    std::FILE* m_file = nullptr;
    std::unique_ptr<QCryptographicHash> m_hash;
    std::boyer_moore_horspool_searcher<std::string::const_iterator> m_searcher;
};
