// MD5 of a 1 GiB file: Md5OfFile against md5sum on the same file in the same run.
// Run: build-bench/bench/md5_bench [--benchmark_repetitions=3]
// The "ratio" counter is md5sum's time over ours (goal: at least 0.9).
#include "shell/Md5.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

namespace {

// 1 << 30 bytes is 1 GiB; SetBytesProcessed multiplies it by the iteration count to give a
// throughput.
constexpr qint64 kFileSize = 1LL << 30;

QString BigFile()
{
    // Static locals build the file once per process, on the first call. The folder is static too,
    // so the file stays on disk until exit. An empty path means it could not be opened, and the
    // benchmark then skips.
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("big.bin"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            return QString();
        // A fixed seed gives the same file contents on every run.
        std::mt19937_64 random(42);
        QByteArray block(1 << 20, Qt::Uninitialized);
        // Writes 1 MiB blocks; 1024 of them add up to exactly kFileSize.
        for (qint64 written = 0; written < kFileSize; written += block.size()) {
            // Fills each block 8 bytes per draw; 1 << 20 divides by 8, so no byte is left over.
            for (qsizetype at = 0; at + 8 <= block.size(); at += 8) {
                const quint64 value = random();
                memcpy(block.data() + at, &value, 8);
            }
            out.write(block);
        }
        return file;
    }();
    return path;
}

std::string Md5sum(const QString& file, double& seconds)
{
    QElapsedTimer timer;
    QProcess process;
    timer.start();
    // The time covers the whole md5sum process, start-up included. waitForFinished(-1) waits with
    // no time limit.
    process.start(QStringLiteral("md5sum"), {file});
    process.waitForFinished(-1);
    seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    // The first 32 characters of the output are the hex digest, which is compared with what
    // Md5OfFile returns.
    return process.readAllStandardOutput().left(32).toStdString();
}

void BM_Md5OfFileVsMd5sum(benchmark::State& state)
{
    const QString file = BigFile();
    if (file.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("md5sum")).isEmpty()) {
        state.SkipWithError("needs 1 GiB of temporary space and md5sum");
        return;
    }
    double ours = 0;
    double reference = 0;
    // Both read the file once before measuring, so each finds it in the page cache.
    double ignored = 0;
    const std::string expected = Md5sum(file, ignored);
    if (Md5OfFile(file) != expected) {
        state.SkipWithError("digests differ");
        return;
    }
    for (auto _ : state) {
        double seconds = 0;
        Md5sum(file, seconds);
        reference += seconds;
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(Md5OfFile(file));
        const double oursSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        ours += oursSeconds;
        state.SetIterationTime(oursSeconds);
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
    state.counters["md5sum_s"] = reference / static_cast<double>(state.iterations());
    state.counters["ours_s"] = ours / static_cast<double>(state.iterations());
    // md5sum's time over ours: for example, 2.0 s against 2.2 s gives 0.91, which meets the goal.
    state.counters["ratio"] = reference / ours;
}
// With manual time, only our SetIterationTime figures make up the reported time; md5sum appears
// only in the counters.
BENCHMARK(BM_Md5OfFileVsMd5sum)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
