// Opening the program editor on a stored 500-item program, its item list filled, against reading the same
// program's rows with the store alone (FindProgram and the row texts) in the same run.
// Run: build-bench/bench/editor_open_bench (offscreen unless QT_QPA_PLATFORM says otherwise)
// "editor_ms" is the time from construction to the shown dialog (goal: under 500 ms); "ratio" is that over
// "store_rows_ms".
#include "programs/CProgramEditDlg.h"
#include "programs/ProgramEditor.h"
#include "programs/ProgramStore.h"
#include "shell/FileUtil.h"
#include "shell/UserPrompts.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

constexpr int kItems = 500;
const QString kName = QStringLiteral("Big Show");

// Points XDG_DATA_HOME at the temporary folder so the store writes there, then stores a program of
// kItems items, each backed by a one-byte file. True only if the program reads back with every
// item.
bool PrepareProgram(QTemporaryDir& data)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    ProgramRecord record;
    record.name = kName.toStdString();
    record.width = 1392;
    record.height = 1044;
    const QString assets = ProgramAssetsFolder(kName);
    CreateFolderWithParents(assets);
    for (int item = 0; item < kItems; ++item) {
        const bool video = item % 5 == 4;
        const QString path
            = JoinPath(assets, QStringLiteral("item %1.%2").arg(item).arg(QLatin1String(video ? "mp4" : "jpg")));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return false;
        // Every fifth item (4, 9, 14, …) is a video and takes 0 and 3 where a picture takes 5000 ×
        // (1 + item % 3) and 2; item 7, for instance, gets 10000.
        record.items.push_back({path, "900150983cd24fb0d6963f7d28e17f72", video ? 0 : 5000 * (1 + item % 3), item % 49,
            item % 4, video ? 3 : 2});
    }
    return SaveProgram(record) && FindProgram(kName).items.size() == kItems;
}

void BM_EditorOpenVsStoreRows(benchmark::State& state)
{
    QTemporaryDir data;
    if (!PrepareProgram(data)) {
        state.SkipWithError("cannot store the program");
        return;
    }
    SystemPrompts prompts;
    ProgramEditInputs inputs;
    inputs.name = kName;
    inputs.newProgram = false;
    inputs.existingProgram = true;
    inputs.width = 1392;
    inputs.height = 1044;
    double ours = 0;
    double reference = 0;
    // Each iteration times the store-only read first, then the dialog. Only the dialog's time
    // becomes the manual iteration time; the store time feeds the ratio alone.
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const std::vector<EditorRow> rows = RowsForStoredProgram(kName);
        benchmark::DoNotOptimize(rows.data());
        reference += static_cast<double>(timer.nsecsElapsed()) / 1e9;

        timer.restart();
        CProgramEditDlg dialog(nullptr, prompts, inputs);
        dialog.show();
        // Runs the events queued by show() before the clock stops, so the time covers the dialog
        // coming up and not just its construction.
        QApplication::processEvents();
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        // A list short of kItems rows means the timing missed the filling, so the benchmark stops
        // instead of reporting the figure.
        if (dialog.findChild<QTreeWidget*>(QStringLiteral("itemList"))->topLevelItemCount() != kItems) {
            state.SkipWithError("the list is not filled");
            return;
        }
        ours += seconds;
        state.SetIterationTime(seconds);
    }
    // Averages over the fixed 20 iterations. A ratio of 1.5 means opening the editor took half
    // again as long as reading the rows from the store.
    const auto runs = static_cast<double>(state.iterations());
    state.counters["editor_ms"] = 1000 * ours / runs;
    state.counters["store_rows_ms"] = 1000 * reference / runs;
    state.counters["ratio"] = ours / reference;
}
BENCHMARK(BM_EditorOpenVsStoreRows)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Offscreen by default so the benchmark runs without a display; a platform that is already set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
