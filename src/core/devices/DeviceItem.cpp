/*
 * Reads the record, then on success sets the canvas to its default size.
 */
#include "DeviceItem.h"

int DeviceItem::FromJson(const Json::Value& value)
{
    const int result = DeviceInfo::FromJson(value);
    if (result == 1) {
        canvasWidth = default_canvas_width;
        canvasHeight = default_canvas_height;
    }
    return result;
}
