/*
 * Builds the editor's target list from the model table plus a catch-all last entry, picks the
 * model whose panel size divides a canvas size, and offers canvas sizes as panel multiples up to
 * 1920 by 1080. The chosen model's index feeds the width and height choices; the chosen width
 * entry sets how many frames the preview spans.
 */
#include "TargetModels.h"

#include "devices/ModelTable.h"

#include <algorithm>

namespace {

constexpr int kMaxCanvasWidth = 1920;
constexpr int kMaxCanvasHeight = 1080;
constexpr int kPreviewFrames = 6;

std::vector<int> Multiples(int step, int limit)
{
    std::vector<int> values;
    // A zero or negative panel size gives no choices instead of a loop that never ends.
    if (step <= 0)
        return values;
    for (int value = step; value <= limit; value += step)
        values.push_back(value);
    return values;
}

QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

std::vector<TargetModel> TargetModels()
{
    std::vector<TargetModel> models;
    for (const ModelEntry& entry : ModelTable)
        models.push_back({FromView(entry.name), FromView(entry.hardwareCode), entry.width, entry.height});
    // A 1 x 1 panel divides every size, so this last entry fits any canvas.
    models.push_back({QStringLiteral("other"), QStringLiteral("LX00"), 1, 1});
    return models;
}

size_t ChooseTargetModel(const std::vector<TargetModel>& models, int width, int height)
{
    if (models.size() <= 1)
        return 0;
    // Zero panel sizes are skipped so the modulo never divides by zero; a 696 x 1044 canvas
    // matches a 348 x 348 panel.
    for (size_t at = 0; at + 1 < models.size(); ++at) {
        const TargetModel& model = models[at];
        if (model.panelWidth > 0 && model.panelHeight > 0 && width % model.panelWidth == 0
            && height % model.panelHeight == 0)
            return at;
    }
    return models.size() - 1;
}

std::vector<int> CanvasWidthChoices(const TargetModel& model)
{
    return Multiples(model.panelWidth, kMaxCanvasWidth);
}

std::vector<int> CanvasHeightChoices(const TargetModel& model)
{
    return Multiples(model.panelHeight, kMaxCanvasHeight);
}

int PreviewFrameCount(int widthIndex)
{
    // An entry of -1 gives 1 frame, 9 gives 6.
    return std::clamp(widthIndex, 0, kPreviewFrames - 1) + 1;
}
