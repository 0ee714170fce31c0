#pragma once

#include <functional>

class QDialog;

// Runs a modal dialog and gives its result code. Empty means exec(); tests pass their own, which drives
// the dialog from the test body instead of a nested event loop.
using DialogRunner = std::function<int(QDialog& dialog)>;

int RunDialog(const DialogRunner& runner, QDialog& dialog);
