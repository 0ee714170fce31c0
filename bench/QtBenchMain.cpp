#include <benchmark/benchmark.h>

#include <QCoreApplication>

// Google Benchmark's main with the Qt application object the core's file and text helpers expect.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
