// An upload as program management runs it: the upload worker on the task pool sending a stored program's
// asset to a display, every progress step reaching a real progress dialog on the GUI thread, against the
// bare CHttpClient::UploadFile of the same file in the same run. Started by bench/upload-dialog.sh, which
// sets up the network namespace, the simulated display, the data folder and the file:
//   LUMASLAB_BENCH_ADDRESS  the display's address
//   LUMASLAB_BENCH_FILE     the file to send; it lies in the assets folder of the stored program "Bench"
// Reports the dialog upload's throughput as a ratio of the bare upload's (best run of each; goal >= 0.9)
// and how many progress messages the dialog handled.
#include "comm/CTerminalInterface.h"
#include "comm/ProgramUpload.h"
#include "devices/DeviceItem.h"
#include "programs/ProgramStore.h"
#include "shell/CProgressBarDlg.h"
#include "shell/Md5.h"
#include "shell/TaskPool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

QString Setting(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

class UploadWork final : public CProgressBarHandler {
public:
    explicit UploadWork(DeviceItem device) : m_device(std::move(device)) { }
    void SetProgressWindow(WindowHandle window) override { m_window = std::move(window); }
    void StartTask(void*) override
    {
        SubmitTask([this] {
            CTerminalInterface terminal(&m_device);
            // Known before the dialog is told to close, so it is there once exec() returns.
            RunDisplayUpload(terminal, QStringLiteral("Bench"), m_window,
                [this](const UploadReport& report) { arrived = report.arrived; });
        });
    }
    std::atomic<bool> arrived{false};

private:
    DeviceItem m_device;
    WindowHandle m_window;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString address = Setting("LUMASLAB_BENCH_ADDRESS");
    const QString file = Setting("LUMASLAB_BENCH_FILE");
    const qint64 size = QFileInfo(file).size();
    if (address.isEmpty() || size <= 0) {
        std::fprintf(stderr, "set LUMASLAB_BENCH_ADDRESS and LUMASLAB_BENCH_FILE (bench/upload-dialog.sh does)\n");
        return 2;
    }
    // The stored program refers to the file where it lies, so saving copies nothing.
    ProgramRecord program{"Bench", 1920, 1080, {}, 0, {{file, Md5OfFile(file), 5000, 0, 0, 3}}};
    if (!SaveProgram(program)) {
        std::fprintf(stderr, "the program could not be stored\n");
        return 2;
    }
    DeviceItem device;
    device.ip = address.toStdString();
    const QString url = QStringLiteral("http://%1/lumaslab_api/api/upload-asset").arg(address);
    const CHttpClient client;
    double bestDialog = 1e30;
    double bestBare = 1e30;
    int messages = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        client.UploadFile(
            url, file, "bench.bin", {{"file-name", "bench.bin"}, {"program-name", "Bench"}}, nullptr, nullptr);
        bestBare = std::min(bestBare, timer.nsecsElapsed() / 1e9);

        UploadWork work(device);
        CProgressBarDlg dialog(nullptr, work, nullptr);
        int seen = 0;
        QObject::connect(dialog.findChild<QProgressBar*>(), &QProgressBar::valueChanged, [&seen] { ++seen; });
        timer.restart();
        dialog.exec();
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!work.arrived) {
            std::fprintf(stderr, "the upload through the dialog did not arrive\n");
            return 1;
        }
        bestDialog = std::min(bestDialog, seconds);
        messages = std::max(messages, seen);
    }
    const double mib = static_cast<double>(size) / (1024.0 * 1024.0);
    std::printf("file_MiB=%.0f bare_MiB_per_s=%.1f dialog_MiB_per_s=%.1f bar_changes=%d throughput_ratio=%.3f "
                "(goal >= 0.9)\n",
        mib, mib / bestBare, mib / bestDialog, messages, bestBare / bestDialog);
    return 0;
}
