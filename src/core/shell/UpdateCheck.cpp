#include "UpdateCheck.h"

UpdateResult JudgeUpdateReply(const std::string& reply, const std::string& ourVersion)
{
    UpdateResult result;
    const std::size_t end = reply.find_last_not_of(" \n\r\t");
    if (end == std::string::npos)
        return result;
    result.latestVersion = reply.substr(0, end + 1);
    // Byte order on purpose: "v3.6" counts as newer than "v3.10", as the service expects.
    result.verdict = ourVersion < result.latestVersion ? UpdateVerdict::NewerAvailable : UpdateVerdict::AlreadyLatest;
    return result;
}
