// A display's "get-device-info" reply (also its older "/device_info.html" page).
#include "FuzzSupport.h"
#include "devices/DeviceInfo.h"
#include "devices/ModelTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DeviceInfo record;
    if (!ParseDeviceInfo(AsText(data, size), record))
        return 0;
    // What becomes of a record next: its model is looked up and it is written out again.
    FindModel(record.model);
    DeviceInfo again;
    ParseDeviceInfo(DeviceInfoText(record), again);
    return 0;
}
