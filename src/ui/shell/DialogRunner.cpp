/*
 * Runs the dialog through the given runner, or exec() when empty.
 */
#include "DialogRunner.h"

#include <QDialog>

int RunDialog(const DialogRunner& runner, QDialog& dialog)
{
    return runner ? runner(dialog) : dialog.exec();
}
