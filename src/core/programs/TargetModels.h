#pragma once

#include <QString>

#include <vector>

// One choice of the editor's "Target Device:" list: a panel model and the size of one panel.
struct TargetModel {
    QString name;
    QString hardwareCode;
    int panelWidth = 0;
    int panelHeight = 0;
};

// The model table in its order, then the catch-all "other" (code "LX00", panel 1 x 1).
std::vector<TargetModel> TargetModels();

// The first model, the last excepted, whose panel width divides the width and panel height divides the
// height (0 is divisible by any); else the last. With a single model, that one.
size_t ChooseTargetModel(const std::vector<TargetModel>& models, int width, int height);

// Multiples of the panel size up to 1920 wide and 1080 high, as the width and height boxes offer them.
std::vector<int> CanvasWidthChoices(const TargetModel& model);
std::vector<int> CanvasHeightChoices(const TargetModel& model);

// How many panel frames the preview spans for the chosen width entry (0-based; negative for none): 1 to 6.
int PreviewFrameCount(int widthIndex);
