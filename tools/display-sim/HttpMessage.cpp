/*
 * Lookups on a parsed request: header names are compared case-insensitively and form-part names
 * exactly, and each returns the first match or null.
 */
#include "HttpMessage.h"

#include <strings.h>

const std::string* HttpRequest::header(std::string_view name) const
{
    for (const HttpHeader& entry : headers) {
        // Lengths are compared first, so a longer header name that only starts with name does not
        // match.
        if (entry.name.size() == name.size() && strncasecmp(entry.name.data(), name.data(), name.size()) == 0)
            return &entry.value;
    }
    return nullptr;
}

const FormPart* HttpRequest::part(std::string_view name) const
{
    for (const FormPart& entry : parts) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}
