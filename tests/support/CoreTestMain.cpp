#include <gtest/gtest.h>

#include <QCoreApplication>

// Core tests get an application object for event loops and cross-thread messages.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
