#pragma once

#include <string>
#include <string_view>

// Where a display's address meets a URL. An address may come from a store file that anyone could have
// edited; "192.168.77.20/lumaslab_api/api/reset#" must never become a request to another path, so only a
// plain address ever reaches a URL.

// A dotted IPv4 address and nothing else, exactly as it is written back ("192.168.1.20": no spaces, no
// leading zeros, no port, path or other characters).
bool IsPlainAddress(const std::string& text);

// "http://<address><path>" for a plain address; empty (Err record) for anything else, which nobody sends to.
std::string DisplayUrl(const std::string& address, std::string_view path);
