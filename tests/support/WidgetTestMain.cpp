#include <gtest/gtest.h>

#include "shell/UiResources.h"

#include <QApplication>

// Widget tests run offscreen with one application object for the whole executable.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LoadUiResources();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
