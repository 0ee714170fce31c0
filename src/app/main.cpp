#include "CWinLumaslabApp.h"

int main(int argc, char** argv)
{
    CWinLumaslabApp app;
    return app.run(argc, argv);
}
