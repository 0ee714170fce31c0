// LoadPrograms of a 2,000-program index against a bare jsoncpp parse of the same file in the same run.
// Run: build-bench/bench/load_programs_bench
// The "ratio" counter is our time over the bare parse's, both freeing their parsed tree (goal: at most 1.5).
#include "programs/ProgramStore.h"
#include "shell/FileUtil.h"
#include "shell/JsonUtil.h"

#include <benchmark/benchmark.h>

#include <json/reader.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kPrograms = 2000;
constexpr int kItemsPerProgram = 5;

// An index such as the store writes, in a data folder of its own.
bool PrepareIndex(QTemporaryDir& data)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    Json::Value document(Json::objectValue);
    document["version"] = "2.0";
    Json::Value& entries = document["data"] = Json::Value(Json::arrayValue);
    for (int number = 0; number < kPrograms; ++number) {
        ProgramRecord record;
        record.name = "Program " + std::to_string(number);
        record.width = 348 * (1 + number % 5);
        record.height = 1044;
        record.size = 1000000LL * number;
        for (int item = 0; item < kItemsPerProgram; ++item)
            record.items.push_back({QStringLiteral("picture %1.jpg").arg(item), "900150983cd24fb0d6963f7d28e17f72",
                5000, item % 49, item % 4, 2});
        entries.append(ProgramEntryToJson(record));
    }
    CreateFolderWithParents(ProgramsFolder());
    QFile index(ProgramIndexPath());
    const std::string text = JsonToText(document);
    return index.open(QIODevice::WriteOnly) && index.write(text.data(), static_cast<qint64>(text.size())) > 0;
}

// Reading and parsing the file, and freeing the parsed tree, as LoadPrograms must too; parseOnly is the
// time before the tree is freed.
double BareParse(const QString& path, double& parseOnly)
{
    QElapsedTimer timer;
    timer.start();
    {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        reader->parse(bytes.constData(), bytes.constData() + bytes.size(), &value, &errors);
        benchmark::DoNotOptimize(value);
        parseOnly = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void BM_LoadProgramsVsBareParse(benchmark::State& state)
{
    QTemporaryDir data;
    if (!PrepareIndex(data)) {
        state.SkipWithError("cannot write the index");
        return;
    }
    if (LoadPrograms().size() != kPrograms) {
        state.SkipWithError("the index does not read back");
        return;
    }
    double ours = 0;
    double reference = 0;
    double parseOnly = 0;
    for (auto _ : state) {
        double parsed = 0;
        reference += BareParse(ProgramIndexPath(), parsed);
        parseOnly += parsed;
        QElapsedTimer timer;
        timer.start();
        // The records are the caller's: freeing them is not part of loading.
        const std::vector<ProgramRecord> records = LoadPrograms();
        const double oursSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(records.data());
        ours += oursSeconds;
        state.SetIterationTime(oursSeconds);
    }
    state.counters["bare_parse_ms"] = 1000 * reference / static_cast<double>(state.iterations());
    state.counters["ours_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["ratio"] = ours / reference;
    // Against the parse alone, the tree never freed: a bound no loader that frees its tree can reach.
    state.counters["ratio_parse_only"] = ours / parseOnly;
}
BENCHMARK(BM_LoadProgramsVsBareParse)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

} // namespace
