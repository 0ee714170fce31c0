#include "CWinLumaslabApp.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const int code = CWinLumaslabApp().run(argc, argv);
    // Discovery and the task pool are never joined: a worker may be waiting on a display for seconds.
    // Ending here keeps static destructors from pulling shared state away from under them.
    std::fflush(nullptr);
    std::_Exit(code);
}
