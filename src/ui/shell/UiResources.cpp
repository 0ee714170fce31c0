/*
 * Registers the lumaslab Qt resource collection so that its embedded files can be loaded.
 */
#include "UiResources.h"

#include <QtGlobal>

void LoadUiResources() { Q_INIT_RESOURCE(lumaslab); }
