// The address book "addresses.json" as it is found on disk. A book that does not read is moved aside, so the
// bytes are written afresh for each reader and the store is cleared after every input.
#include "FuzzSupport.h"
#include "comm/DisplayUrl.h"
#include "devices/DisplayAddressBook.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearStore();
    if (!WriteBytes(DisplayAddressBookPath(), data, size))
        return 0;
    const std::vector<std::string> addresses = LoadDisplayAddresses();
    // Every address the book gives goes into URLs: a plain address and nothing else.
    if (!std::all_of(addresses.begin(), addresses.end(), IsPlainAddress))
        std::abort();

    // Adding and removing read the book on their own path and write back what they read; that must read again.
    WriteBytes(DisplayAddressBookPath(), data, size);
    RememberDisplayAddresses({"192.168.5.20"});
    if (!addresses.empty())
        ForgetDisplayAddress(addresses.front());
    LoadDisplayAddresses();
    ClearStore();
    return 0;
}
