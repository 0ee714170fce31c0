#include "DisplayUrl.h"

#include "UdpSocket.h"
#include "shell/Log.h"

bool IsPlainAddress(const std::string& text)
{
    std::uint32_t address = 0;
    // Written back and compared: the parser reads up to an embedded zero byte and takes other spellings.
    return ParseDottedAddress(text, address) && DottedAddress(address) == text;
}

std::string DisplayUrl(const std::string& address, std::string_view path)
{
    if (!IsPlainAddress(address)) {
        LogErr("Not a display address, nothing sent: \"", address, "\"");
        return {};
    }
    std::string url = "http://" + address;
    url += path;
    return url;
}
