/*
 * Runs the program list dialog in Plain, Device and Group modes, and the device and group panels
 * that open it, against simulated displays on a network of three addresses described by kFleet.
 * Every modal dialog goes through runner to the test's onDialog or onProgress, so uploads either
 * feed a ProgressRecorder or drive the real progress dialog without a nested event loop. Tests
 * check what is listed, the proposed name, uploads with their progress and failures, deletion,
 * import and export, reading each display's state and the requests it got from the simulator.
 */
#include "ScriptedPrompts.h"
#include "comm/DeviceQueue.h"
#include "comm/ProgramUpload.h"
#include "config/CDeviceConfigDlg.h"
#include "devices/DeviceItem.h"
#include "groups/CGroupConfigDlg.h"
#include "groups/GroupStore.h"
#include "programs/CProgramEditDlg.h"
#include "programs/CProgramListDlg.h"
#include "programs/ProgramList.h"
#include "programs/ProgramStore.h"
#include "shell/CProgressBarDlg.h"
#include "shell/Clock.h"
#include "shell/Md5.h"
#include "shell/StoreFile.h"

#include "DisplayNetwork.h"
#include "ProgressRecorder.h"
#include "TestEnv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

const QString kLobby = QStringLiteral("192.168.77.10");
const QString kHall = QStringLiteral("192.168.77.11");
const QString kCafe = QStringLiteral("192.168.77.12");
// Asset upload request lines start with this; writes cuts them down to it, so their bodies need
// not be matched.
const std::string kAssetPath = "POST /lumaslab_api/api/upload-asset";

// Three displays; the first holds A (also stored here), B (only there), a reserved C and a USB program D.
constexpr char kFleet[] = R"({"displays":[
    {"ip":"192.168.77.10","sn":"LX31000342","name":"Lobby","width":288,"height":972,
     "programs":[{"name":"A"},{"name":"B","size":2048},{"name":"C","isReserved":true},{"name":"D","storageType":"usb"}],
     "playing":"A"},
    {"ip":"192.168.77.11","sn":"LX31000343","name":"Hall","width":288,"height":972},
    {"ip":"192.168.77.12","sn":"LX31000344","name":"Cafe","width":288,"height":972}]})";

using Step = ProgressRecorder::Step;

using Texts = std::vector<std::string>;

// The texts of one column, top row first.
Texts Column(const QTreeWidget& list, int column)
{
    Texts texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        texts.push_back(list.topLevelItem(i)->text(column).toStdString());
    return texts;
}

class ProgramListDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        // Set before any store call so every program and group lives under this test's folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        // Each display answers at its own address on a /24 network; kFleet gives what they report.
        m_network = std::make_unique<DisplayNetwork>(
            QStringList{kLobby + QStringLiteral("/24"), kHall + QStringLiteral("/24"), kCafe + QStringLiteral("/24")},
            kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        // Owned by m_network and valid only while it lives.
        m_sim = &m_network->sim();
        const std::pair<QString, const char*> members[] = {{kLobby, "Lobby"}, {kHall, "Hall"}, {kCafe, "Cafe"}};
        // Serials 342, 343 and 344 make LX31000342 to LX31000344, matching kFleet, as do the 288
        // by 972 sizes.
        int serial = 342;
        for (const auto& [ip, name] : members) {
            DeviceItem member;
            member.ip = ip.toStdString();
            member.name = name;
            member.sn = "LX31000" + std::to_string(serial++);
            member.width = 288;
            member.height = 972;
            m_members.push_back(member);
        }
        // The device record is a copy of Lobby, the display holding A, B, C and D.
        m_record = m_members[0];
        m_queue = std::make_unique<DeviceQueue>(m_record);
    }

    // A stored program whose assets have these sizes.
    // The members as the window lists them when each is online.
    DeviceTable onlineMembers() const
    {
        DeviceTable devices;
        // Copies, so m_members stay unchanged; each has no missed heartbeats and is keyed by its
        // serial.
        for (DeviceItem member : m_members) {
            member.missingHeartBeatCount = 0;
            devices[QString::fromStdString(member.sn)] = member;
        }
        return devices;
    }

    void store(const QString& name, const std::vector<int>& assetSizes)
    {
        const QString assets = ProgramAssetsFolder(name);
        ASSERT_TRUE(QDir().mkpath(assets));
        // Every stored program has a 348 by 1044 canvas.
        ProgramRecord record{name.toStdString(), 348, 1044, {}, 0, {}};
        for (size_t i = 0; i < assetSizes.size(); ++i) {
            // picture0.JPG is filled with 'a' bytes, picture1.JPG with 'b', and so on, so each
            // file has its own content and md5.
            const QString path = assets + QStringLiteral("/picture%1.JPG").arg(i);
            ASSERT_TRUE(WriteFile(path, QByteArray(assetSizes[i], char('a' + i))));
            record.items.push_back({path, Md5OfFile(path), 5000, 0, 0, 2});
        }
        ASSERT_TRUE(SaveProgram(record));
    }

    std::unique_ptr<CProgramListDlg> open(ProgramListMode mode, std::vector<DeviceItem> members = {})
    {
        // Only Device mode gets the queue; members matter to Group mode.
        return std::make_unique<CProgramListDlg>(nullptr, m_prompts, mode,
            mode == ProgramListMode::Device ? m_queue.get() : nullptr, std::move(members), runner());
    }
    // Modal dialogs go to onProgress (the progress dialog) or onDialog instead of a nested event loop.
    DialogRunner runner()
    {
        return [this](QDialog& dialog) {
            // Progress dialogs go to onProgress when it is set; any other dialog, or a progress
            // dialog without onProgress, goes to onDialog, and with neither the dialog counts as
            // rejected.
            if (qobject_cast<CProgressBarDlg*>(&dialog) && onProgress)
                return onProgress(dialog);
            return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
        };
    }

    bool settle()
    {
        // Up to 15 seconds for the queue to finish its work.
        return WaitUntil([&] { return !m_queue->busy(); }, 15000);
    }

    static QTreeWidget& listOf(const CProgramListDlg& dialog)
    {
        return *dialog.findChild<QTreeWidget*>(QStringLiteral("programList"));
    }
    static QPushButton& button(const QWidget& dialog, const char* name)
    {
        return *dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static void choose(CProgramListDlg& dialog, const QString& name)
    {
        QTreeWidget& list = listOf(dialog);
        // Exactly one row must carry the name; the selection is cleared so only that row ends up
        // chosen.
        const QList<QTreeWidgetItem*> found = list.findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list.clearSelection();
        list.setCurrentItem(found.front());
    }
    static void trigger(CProgramListDlg& dialog, const char* action)
    {
        dialog.findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }

    // The upload's progress goes to a recorder instead of the progress dialog.
    void recordProgress(CProgramListDlg& dialog, ProgressRecorder& progress)
    {
        onProgress = [&dialog, &progress](QDialog&) {
            // The dialog's progress goes to the recorder's window before the task starts; the wait
            // holds the modal call until the recorder sees the end, up to 30 seconds, so dialog
            // and progress must outlive the upload.
            dialog.SetProgressWindow(progress.window);
            dialog.StartTask(nullptr);
            EXPECT_TRUE(WaitUntil([&] { return progress.finished(); }, 30000));
            return int(QDialog::Accepted);
        };
    }
    // The real progress dialog; keeps the text it closes with, or empty when it closed by itself.
    void runProgressDialog(QString& finalText)
    {
        onProgress = [&finalText](QDialog& shown) {
            shown.show();
            auto* close = shown.findChild<QPushButton*>(QStringLiteral("closeButton"));
            // Waits until the dialog hides itself or offers its close button.
            EXPECT_TRUE(WaitUntil([&] { return !shown.isVisible() || close->isVisible(); }, 30000));
            // A visible close button means the dialog ended with text to read: that text is kept
            // and the button clicked; a dialog that hid itself leaves the text empty.
            finalText
                = close->isVisible() ? shown.findChild<QLabel*>(QStringLiteral("statusLabel"))->text() : QString();
            if (close->isVisible())
                close->click();
            return shown.result();
        };
    }

    // Assets the display holds and the program files it was sent.
    QJsonObject assetsOn(const QString& address) { return m_sim->display(address)[u"assets"].toObject(); }
    QJsonObject programFilesOn(const QString& address) { return m_sim->display(address)[u"programFiles"].toObject(); }
    std::vector<std::string> writes()
    {
        std::vector<std::string> lines;
        // GETs are dropped so only requests that change a display remain, each asset upload cut
        // down to kAssetPath.
        for (const std::string& line : m_sim->takeRequestLines()) {
            if (line.starts_with("GET "))
                continue;
            lines.push_back(line.starts_with(kAssetPath) ? kAssetPath : line);
        }
        return lines;
    }

    // Each test sets these to answer the dialogs runner hands on; without them a dialog counts as
    // rejected.
    std::function<int(QDialog&)> onDialog;
    std::function<int(QDialog&)> onProgress;
    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/data-XXXXXX")};
    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
    ScriptedPrompts m_prompts;
    std::vector<DeviceItem> m_members;
    DeviceItem m_record;
    // Members are destroyed in reverse order, so the queue goes before the record it was built
    // from and before the network.
    std::unique_ptr<DeviceQueue> m_queue;
};

TEST_F(ProgramListDialogTest, ManagementListsVisibleProgramsAndProposesTheNextName)
{
    store(QStringLiteral("Program 3"), {});
    store(QStringLiteral("program 7"), {1024});
    store(QStringLiteral("Programme"), {1025});
    store(QStringLiteral("Promo"), {1000000, 500000});
    // The first three of these names are kept out of the list; "$SYS" itself is listed.
    for (const char* hidden : {"$SYS$", "$SYS$1", "_CustomWallpaper_", "$SYS"})
        store(QString::fromLatin1(hidden), {});
    auto dialog = open(ProgramListMode::Plain);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Programs"));
    const QTreeWidget& list = listOf(*dialog);
    EXPECT_EQ(list.columnCount(), 4);
    EXPECT_EQ(Column(list, 0), (Texts{"Program 3", "program 7", "Programme", "Promo", "$SYS"}));
    EXPECT_EQ(Column(list, 1).front(), "348 x 1044");
    // Sizes round up to whole kilobytes: 1024 bytes is 1 KB, 1025 is 2 KB, and 1000000 + 500000 =
    // 1500000 bytes is 1464.8 KB, shown as 1,465 KB.
    EXPECT_EQ(Column(list, 2), (Texts{"0 KB", "1 KB", "2 KB", "1,465 KB", "0 KB"}));
    EXPECT_EQ(Column(list, 3).front(), "Actions");
    // Plain mode hides Upload.
    EXPECT_TRUE(button(*dialog, "uploadButton").isHidden());

    QString proposed;
    // Reads the name the editor proposes and rejects it, so nothing is added and five rows remain.
    onDialog = [&](QDialog& shown) {
        auto* editor = qobject_cast<CProgramEditDlg*>(&shown);
        EXPECT_NE(editor, nullptr);
        if (editor)
            proposed = editor->name();
        return int(QDialog::Rejected);
    };
    button(*dialog, "addNewButton").click();
    // One above the highest "Program N", matched without regard to case: "program 7" counts,
    // "Programme" does not.
    EXPECT_EQ(proposed, QStringLiteral("Program 8"));
    EXPECT_EQ(list.topLevelItemCount(), 5);

    // No programs at all: the first is Program 1.
    for (const std::string& name : Column(list, 0))
        ASSERT_TRUE(RemoveProgram(QString::fromStdString(name)));
    // A fresh dialog on the now empty store.
    auto empty = open(ProgramListMode::Plain);
    button(*empty, "addNewButton").click();
    EXPECT_EQ(proposed, QStringLiteral("Program 1"));
}

TEST_F(ProgramListDialogTest, DeviceModeAddsTheDisplaysProgramsWhenTheyCome)
{
    store(QStringLiteral("A"), {10});
    store(QStringLiteral("Z"), {10});
    auto dialog = open(ProgramListMode::Device);
    const QTreeWidget& list = listOf(*dialog);
    EXPECT_EQ(Column(list, 0), (Texts{"A", "Z"})) << "the stored programs at once";
    EXPECT_TRUE(list.isColumnHidden(4));
    EXPECT_FALSE(button(*dialog, "uploadButton").isEnabled());
    ASSERT_TRUE(settle());
    // Once the display answers, B, held only there, is added at the end; the reserved C and the
    // USB program D are not listed.
    EXPECT_EQ(Column(list, 0), (Texts{"A", "Z", "B"}));
    // A display-only program has no known canvas; its 2048 bytes show as 2 KB.
    EXPECT_EQ(Column(list, 1), (Texts{"348 x 1044", "348 x 1044", "unknown"}));
    EXPECT_EQ(Column(list, 2).back(), "2 KB");
    // Column 4 tells whether the display holds each program: A and B yes, Z no.
    EXPECT_EQ(Column(list, 4), (Texts{"Yes", "No", "Yes"}));

    // Clicking the actions of a row chooses it and offers its commands.
    QTreeWidget& view = listOf(*dialog);
    dialog->show();
    QRect cell = view.visualItemRect(view.topLevelItem(2));
    // The cell is narrowed to start at section 3, the Actions column, and clicked just inside its
    // corner.
    cell.setLeft(view.header()->sectionViewportPosition(3));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(5, 3));
    EXPECT_TRUE(button(*dialog, "uploadButton").isEnabled());
    auto* menu = dialog->findChild<QMenu*>(QStringLiteral("programMenu"));
    EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
    // Hidden so the menu does not stay open for the steps after.
    menu->hide();

    // B is only on the display: it cannot be edited, and "Upload and Play" plays it without an upload.
    trigger(*dialog, "editAction");
    EXPECT_EQ(m_prompts.lastText(), CannotEditDeviceProgramMessage());
    m_sim->clearRequests();
    // Uploading a program the display already holds accepts with B chosen and sends nothing.
    button(*dialog, "uploadButton").click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->chosenProgram(), QStringLiteral("B"));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(writes().empty());
}

TEST_F(ProgramListDialogTest, UploadReportsEachFileAndSendsWhatTheStoreHolds)
{
    struct Case {
        std::vector<int> assets;
        std::vector<Step> runs; // each status text with the bar where it ended
    };
    // With two files the bar counts 300000 of 500000 bytes, 60%, when the first file's text ends.
    const Case cases[] = {
        {{300000}, {{100, "Uploading picture0.JPG"}}},
        // The bar counts the bytes of both files.
        {{300000, 200000},
            {{60, "Uploading picture0.JPG (1 of 2 files)"}, {100, "Uploading picture1.JPG (2 of 2 files)"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QStringLiteral("Sale %1").arg(++n);
        SCOPED_TRACE(name.toStdString());
        store(name, c.assets);
        auto dialog = open(ProgramListMode::Device);
        ASSERT_TRUE(settle());
        m_sim->clearRequests();
        ProgressRecorder progress;
        recordProgress(*dialog, progress);
        // Each case opens a fresh dialog on its own program, Sale 1 then Sale 2.
        choose(*dialog, name);
        button(*dialog, "uploadButton").click();

        std::vector<Step> runs = c.runs;
        // Every run ends with the finished code and no text.
        runs.push_back({kProgressFinished, {}});
        EXPECT_EQ(progress.runs(), runs);
        int previous = 0;
        for (const Step& step : progress.steps) {
            if (step.code == kProgressFinished)
                continue;
            // Between those, the bar never goes back and never passes 100.
            EXPECT_TRUE(step.code >= previous && step.code <= 100) << step.code << " after " << previous;
            previous = step.code;
        }
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->chosenProgram(), name);

        std::vector<std::string> expected(c.assets.size(), kAssetPath);
        // The program file goes last, to a path with the space encoded as %20, carrying the stored
        // file's bytes.
        expected.push_back(
            "POST /api/program/Sale%20" + std::to_string(n) + ".vsn " + ReadFile(ProgramFilePath(name)).toStdString());
        ASSERT_TRUE(settle());
        EXPECT_EQ(writes(), expected);
        const QJsonObject assets = assetsOn(kLobby);
        // The display holds each asset under its device name with the md5 computed here.
        for (const ProgramItem& item : FindProgram(name).items)
            EXPECT_EQ(assets[AssetDeviceName(item)][u"md5"].toString().toStdString(), item.md5);
    }

    // An asset gone from this computer cannot go: the program file stays here too.
    ASSERT_TRUE(QFile::remove(ProgramAssetsFolder(QStringLiteral("Sale 2")) + QStringLiteral("/picture0.JPG")));
    auto dialog = open(ProgramListMode::Device);
    ASSERT_TRUE(settle());
    m_sim->clearRequests();
    ProgressRecorder progress;
    recordProgress(*dialog, progress);
    choose(*dialog, QStringLiteral("Sale 2"));
    button(*dialog, "uploadButton").click();
    ASSERT_FALSE(progress.steps.empty());
    // The remaining asset is still sent, one of two counts as failed, and no program file follows.
    EXPECT_EQ(progress.steps.back(),
        (Step{kProgressFinishedWithMessage, "The upload did not complete: 1 of 2 files did not reach the display."}));
    // A failed upload leaves the dialog unaccepted.
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(settle());
    EXPECT_EQ(writes(), std::vector<std::string>{kAssetPath});
}

// The whole way a user puts a new picture on a display: "Add New", the editor's "Save and Upload", the
// upload behind the progress dialog; the display ends up with the asset and the program file.
TEST_F(ProgramListDialogTest, AddNewThenSaveAndUploadPutsTheProgramOnTheDisplay)
{
    const QString picture = QDir(m_data.path()).filePath(QStringLiteral("front window.jpg"));
    // 40000 bytes under a name with a space; the upload does not need a real picture.
    ASSERT_TRUE(WriteFile(picture, QByteArray(40000, 'p')));
    auto dialog = open(ProgramListMode::Device);
    ASSERT_TRUE(settle());
    m_sim->clearRequests();
    QString finalText = QStringLiteral("not run");
    runProgressDialog(finalText);
    // The editor opened by Add New is named, given the picture and sent with Save and Upload
    // inside this one modal call; its result goes back to the list dialog, which then runs the
    // upload.
    onDialog = [&](QDialog& shown) {
        auto* editor = qobject_cast<CProgramEditDlg*>(&shown);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return int(QDialog::Rejected);
        editor->findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("Window"));
        m_prompts.chooseNext({picture});
        editor->findChild<QAction*>(QStringLiteral("addPictureAction"))->trigger();
        editor->findChild<QPushButton*>(QStringLiteral("saveUploadButton"))->click();
        return editor->result();
    };
    button(*dialog, "addNewButton").click();
    // Empty means the progress dialog hid itself rather than waiting with a message.
    EXPECT_TRUE(finalText.isEmpty()) << "the progress dialog closes by itself: " << finalText.toStdString();
    EXPECT_EQ(m_prompts.lastText(), ProgramUploadedMessage());
    ASSERT_TRUE(settle());
    const ProgramRecord stored = FindProgram(QStringLiteral("Window"));
    ASSERT_EQ(stored.items.size(), 1u);
    EXPECT_EQ(assetsOn(kLobby)[AssetDeviceName(stored.items[0])][u"md5"].toString().toStdString(), stored.items[0].md5);
    EXPECT_TRUE(programFilesOn(kLobby).contains(u"Window"))
        << QJsonDocument(programFilesOn(kLobby)).toJson().toStdString();
}

TEST_F(ProgramListDialogTest, FailedUploadSaysWhatFailedAndPlaysNothing)
{
    store(QStringLiteral("Promo"), {5000, 6000});
    struct Case {
        QByteArray faults;
        std::string text;
    };
    const Case cases[] = {
        {R"({"status":503,"paths":["/lumaslab_api/api/upload-asset"]})",
            "The upload did not complete: 2 of 2 files did not reach the display."},
        {R"({"status":503,"paths":["/api/program/"]})",
            "The upload did not complete: the display did not accept the program file."},
    };
    DeviceQueues queues;
    // The device panel gets its queue from queues and opens the list dialog through runner.
    CDeviceConfigDlg panel(nullptr, m_prompts, SystemClock(), queues, runner());
    panel.showDevice(&m_record);
    DeviceQueue& queue = queues.of(m_record);
    // Waits until the panel's first requests to the display are done.
    ASSERT_TRUE(WaitUntil([&] { return !queue.busy(); }, 15000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults.toStdString());
        // Each case makes one kind of request fail with 503 on Lobby.
        ASSERT_TRUE(m_sim->setFaults(kLobby, c.faults));
        m_sim->clearRequests();
        QString finalText;
        bool listShown = false;
        runProgressDialog(finalText);
        // Runs inside the panel's click: the list dialog uploads, the failure keeps it open with
        // nothing chosen, and the panel is told it was rejected.
        onDialog = [&](QDialog& shown) {
            auto* list = qobject_cast<CProgramListDlg*>(&shown);
            EXPECT_NE(list, nullptr);
            listShown = true;
            choose(*list, QStringLiteral("Promo"));
            button(*list, "uploadButton").click();
            EXPECT_FALSE(list->result() == QDialog::Accepted) << "the list stays open";
            EXPECT_TRUE(list->chosenProgram().isEmpty());
            return int(QDialog::Rejected);
        };
        button(panel, "uploadButton").click();
        EXPECT_TRUE(listShown);
        // The first case loses both assets, the second only the program file, and the final text
        // says which.
        EXPECT_EQ(finalText.toStdString(), c.text);
        ASSERT_TRUE(WaitUntil([&] { return !queue.busy(); }, 15000));
        // No set-program request means the panel played nothing after the failure.
        for (const std::string& line : writes())
            EXPECT_EQ(line.find("set-program"), std::string::npos) << line;
    }

    // Once the display takes everything, the panel plays what the dialog uploaded.
    ASSERT_TRUE(m_sim->setFaults(kLobby, "{}"));
    QString finalText = QStringLiteral("not run");
    runProgressDialog(finalText);
    onDialog = [&](QDialog& shown) {
        auto* list = qobject_cast<CProgramListDlg*>(&shown);
        choose(*list, QStringLiteral("Promo"));
        button(*list, "uploadButton").click();
        EXPECT_TRUE(finalText.isEmpty()) << "closed by itself";
        // The list accepted, and its result lets the panel go on to play Promo.
        return list->result();
    };
    button(panel, "uploadButton").click();
    ASSERT_TRUE(WaitUntil([&] { return m_sim->display(kLobby)[u"playing"].toString() == u"Promo"; }, 15000));
    EXPECT_TRUE(programFilesOn(kLobby).contains(u"Promo"));
}

TEST_F(ProgramListDialogTest, GroupUploadServesEveryMemberInTurn)
{
    store(QStringLiteral("Promo"), {200000});
    auto dialog = open(ProgramListMode::Group, m_members);
    EXPECT_FALSE(button(*dialog, "uploadButton").isHidden());
    EXPECT_EQ(Column(listOf(*dialog), 0), Texts{"Promo"}) << "the displays' own programs are not listed";
    ProgressRecorder progress;
    recordProgress(*dialog, progress);
    choose(*dialog, QStringLiteral("Promo"));
    button(*dialog, "uploadButton").click();
    // Each member gets its asset and then the program file, one member after another in list
    // order, each file's bar running to 100.
    EXPECT_EQ(progress.runs(),
        (std::vector<Step>{{100, "Uploading picture0.JPG to 'Lobby'"}, {100, "Uploading Promo.vsn to 'Lobby'"},
            {100, "Uploading picture0.JPG to 'Hall'"}, {100, "Uploading Promo.vsn to 'Hall'"},
            {100, "Uploading picture0.JPG to 'Cafe'"}, {100, "Uploading Promo.vsn to 'Cafe'"},
            {kProgressFinished, ""}}));
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->chosenProgram(), QStringLiteral("Promo"));
    for (const QString& address : {kLobby, kHall, kCafe})
        EXPECT_TRUE(programFilesOn(address).contains(u"Promo")) << address.toStdString();

    // One member refuses: every member is still served and the dialog says which one failed.
    ASSERT_TRUE(m_sim->setFaults(kHall, R"({"status":503,"paths":["/lumaslab_api/api/upload-asset"]})"));
    m_sim->clearRequests();
    auto again = open(ProgramListMode::Group, m_members);
    ProgressRecorder failed;
    recordProgress(*again, failed);
    choose(*again, QStringLiteral("Promo"));
    button(*again, "uploadButton").click();
    ASSERT_FALSE(failed.steps.empty());
    // The message counts and names the displays that did not get the program.
    EXPECT_EQ(failed.steps.back(),
        (Step{kProgressFinishedWithMessage,
            "The upload did not complete: 1 of 3 displays did not get the program: 'Hall'."}));
    EXPECT_NE(again->result(), QDialog::Accepted);
    EXPECT_TRUE(again->chosenProgram().isEmpty());
    // The member whose assets did not arrive gets no program that it could not play.
    std::vector<QString> programFilesTo;
    // Program files reached only Lobby and Cafe; every other write was an asset upload.
    for (const SimRequest& request : m_sim->httpRequests()) {
        if (request.path == u"/api/program/Promo.vsn") {
            programFilesTo.push_back(request.display);
        } else if (request.method != u"GET") { // each member's serial number is asked first
            EXPECT_EQ(request.path, QStringLiteral("/lumaslab_api/api/upload-asset"));
        }
    }
    EXPECT_EQ(programFilesTo, (std::vector<QString>{kLobby, kCafe}));
}

// A member the window knows only from the group store may have moved: where another display answers at its
// address, that display is asked who it is and gets nothing; the dialog names the member.
TEST_F(ProgramListDialogTest, GroupUploadSendsNothingWhereAnotherDisplayAnswers)
{
    store(QStringLiteral("Promo"), {2000});
    m_members[1].sn = "LX31000999"; // Hall's address answers as LX31000343
    auto dialog = open(ProgramListMode::Group, m_members);
    ProgressRecorder progress;
    recordProgress(*dialog, progress);
    choose(*dialog, QStringLiteral("Promo"));
    button(*dialog, "uploadButton").click();
    ASSERT_FALSE(progress.steps.empty());
    // Lobby and Cafe are served; the wrong serial at Hall's address counts as one failed display.
    EXPECT_EQ(progress.steps.back(),
        (Step{kProgressFinishedWithMessage,
            "The upload did not complete: 1 of 3 displays did not get the program: 'Hall'."}));
    for (const SimRequest& request : m_sim->httpRequests()) {
        if (request.display == kHall) {
            EXPECT_EQ(request.method, u"GET") << request.path.toStdString();
        }
    }
    EXPECT_FALSE(programFilesOn(kHall).contains(u"Promo"));
    EXPECT_TRUE(programFilesOn(kLobby).contains(u"Promo"));
    EXPECT_TRUE(programFilesOn(kCafe).contains(u"Promo"));
}

// The group panel's "Upload": a cascade's program goes to its leading display only, a group's to every member,
// and each then plays it.
TEST_F(ProgramListDialogTest, GroupPanelUploadsToTheLeaderOrEveryMember)
{
    store(QStringLiteral("Promo"), {5000});
    // All three members as online, keyed by serial; the panel reads them through this table.
    DeviceTable devices = onlineMembers();
    DeviceQueues queues;
    CGroupConfigDlg panel(nullptr, m_prompts, SystemClock(), queues, runner());
    QString finalText = QStringLiteral("not run");
    runProgressDialog(finalText);
    onDialog = [&](QDialog& shown) {
        auto* list = qobject_cast<CProgramListDlg*>(&shown);
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(QDialog::Rejected);
        choose(*list, QStringLiteral("Promo"));
        button(*list, "uploadButton").click();
        return list->result();
    };
    const auto playing = [&](const QString& address) { return m_sim->display(address)[u"playing"].toString(); };
    // Done when no member's queue is busy.
    const auto settled = [&] {
        return WaitUntil([&] {
            for (auto& [key, record] : devices) {
                if (queues.of(record).busy())
                    return false;
            }
            return true;
        });
    };

    for (const GroupKind kind : {RecordCascade, RecordGroup}) {
        SCOPED_TRACE(kind);
        // Each round's group gets a creation time whose seconds come from the kind, so the two
        // rounds differ.
        GroupItem group = NewGroupItem(kind, "Row", QDateTime(QDate(2026, 12, 13), QTime(10, 0, kind)));
        // Hall leads the cascade.
        group.members = {m_members[1], m_members[0], m_members[2]};
        ASSERT_TRUE(SaveGroup(group));
        // The panel shows the group just saved, found by its serial.
        panel.showGroup(&devices, QString::fromStdString(group.sn));
        ASSERT_TRUE(settled());
        m_sim->clearRequests();
        panel.findChild<QPushButton*>(QStringLiteral("uploadButton"))->click();
        ASSERT_TRUE(settled());
        EXPECT_TRUE(finalText.isEmpty()) << finalText.toStdString();
        std::set<QString> reached;
        // Displays that got any request other than a GET.
        for (const SimRequest& request : m_sim->httpRequests()) {
            if (request.method != u"GET")
                reached.insert(request.display);
        }
        // A cascade goes to its leader, Hall, alone; a plain group to all three, each then playing
        // Promo.
        if (kind == RecordCascade) {
            EXPECT_EQ(reached, (std::set<QString>{kHall}));
            EXPECT_EQ(playing(kHall), QStringLiteral("Promo"));
            EXPECT_NE(playing(kLobby), QStringLiteral("Promo"));
        } else {
            EXPECT_EQ(reached, (std::set<QString>{kLobby, kHall, kCafe}));
            for (const QString& address : {kLobby, kHall, kCafe})
                EXPECT_EQ(playing(address), QStringLiteral("Promo")) << address.toStdString();
        }
        EXPECT_TRUE(LoadGroups()[group.sn].program.empty()) << "an upload does not change the stored program";
    }
}

// A member that did not answer a group's upload is not listed as online, and the note names it.
TEST_F(ProgramListDialogTest, GroupPanelListsTheMemberAnUploadDidNotReach)
{
    store(QStringLiteral("Promo"), {5000});
    DeviceTable devices = onlineMembers();
    DeviceQueues queues;
    CGroupConfigDlg panel(nullptr, m_prompts, SystemClock(), queues, runner());
    ProgressRecorder progress;
    onDialog = [&](QDialog& shown) {
        auto* list = qobject_cast<CProgramListDlg*>(&shown);
        EXPECT_NE(list, nullptr);
        if (!list)
            return int(QDialog::Rejected);
        // The progress of the list dialog opened by the panel goes to the recorder.
        recordProgress(*list, progress);
        choose(*list, QStringLiteral("Promo"));
        button(*list, "uploadButton").click();
        return list->result();
    };
    GroupItem group = NewGroupItem(RecordGroup, "Row", QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    group.members = m_members;
    ASSERT_TRUE(SaveGroup(group));
    panel.showGroup(&devices, QString::fromStdString(group.sn));
    // Column 4 of the member list holds each member's status.
    const auto statuses = [&] { return Column(*panel.findChild<QTreeWidget*>(QStringLiteral("memberList")), 4); };
    ASSERT_TRUE(WaitUntil([&] { return statuses() == Texts{"Online", "Online", "Online"}; }));

    // Hall now answers 503 to every request.
    ASSERT_TRUE(m_sim->setFaults(kHall, R"({"status":503})"));
    button(panel, "uploadButton").click();
    ASSERT_TRUE(progress.finished());
    EXPECT_EQ(progress.steps.back().code, kProgressFinishedWithMessage);
    // After the upload Hall reads No answer while the others stay Online.
    EXPECT_EQ(statuses(), (Texts{"Online", "No answer", "Online"}));
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(),
        QStringLiteral("Not every display answered: Hall."));
}

// Nothing is deleted before the user agreed, asked where from; a display that will not delete is named.
TEST_F(ProgramListDialogTest, DeleteAsksWhereFromThenDeletesHereAndOnTheDisplay)
{
    store(QStringLiteral("A"), {10});
    store(QStringLiteral("Z"), {10});
    auto dialog = open(ProgramListMode::Device);
    ASSERT_TRUE(settle());
    m_sim->clearRequests();
    choose(*dialog, QStringLiteral("A"));
    // No is queued before the action, which asks while it runs.
    m_prompts.answerNext(UserPrompts::Answer::No);
    trigger(*dialog, "deleteAction");
    ASSERT_FALSE(m_prompts.shown().empty());
    EXPECT_EQ(m_prompts.shown().back().buttons, UserPrompts::Buttons::YesNo);
    // A, held here and on Lobby, is asked about for both places.
    EXPECT_EQ(
        m_prompts.lastText(), QStringLiteral("Delete the program 'A' from this computer and from the display Lobby?"));
    ASSERT_TRUE(settle());
    // Declining sends nothing and deletes nothing.
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(QFileInfo::exists(ProgramFolder(QStringLiteral("A"))));
    EXPECT_EQ(Column(listOf(*dialog), 0), (Texts{"A", "Z", "B"}));

    m_prompts.answerNext(UserPrompts::Answer::Yes);
    trigger(*dialog, "deleteAction");
    // Gone from here at once; the display holds it until it says otherwise.
    EXPECT_EQ(Column(listOf(*dialog), 0), (Texts{"Z", "A", "B"}));
    // A is now a display-only row with an unknown canvas, moved behind Z.
    EXPECT_EQ(Column(listOf(*dialog), 1), (Texts{"348 x 1044", "unknown", "unknown"}));
    ASSERT_TRUE(settle());
    // One delete request names the program in its JSON body.
    EXPECT_EQ(writes(), std::vector<std::string>{R"(POST /lumaslab_api/api/delete-program {"name":"A"})"});
    EXPECT_EQ(m_prompts.lastText(), ProgramDeletedMessage());
    EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Lumaslab"));
    EXPECT_FALSE(QFileInfo::exists(ProgramFolder(QStringLiteral("A"))));
    // Once the display has deleted it, A leaves the list.
    EXPECT_EQ(Column(listOf(*dialog), 0), (Texts{"Z", "B"}));

    // What the display does not hold is asked about here alone; what only it holds, there alone.
    choose(*dialog, QStringLiteral("Z"));
    // Z, not on the display, is asked about for this computer only; with no Yes queued it stays.
    trigger(*dialog, "deleteAction");
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Delete the program 'Z' from this computer?"));
    // Lobby now refuses deletions with 503.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"status":503,"paths":["/lumaslab_api/api/delete-program"]})"));
    choose(*dialog, QStringLiteral("B"));
    m_prompts.clear();
    m_prompts.answerNext(UserPrompts::Answer::Yes);
    // B, only on the display, is asked about for the display only.
    trigger(*dialog, "deleteAction");
    ASSERT_TRUE(settle());
    ASSERT_EQ(m_prompts.shown().size(), 2u);
    EXPECT_EQ(m_prompts.shown()[0].text, QStringLiteral("Delete the program 'B' from the display Lobby?"));
    EXPECT_EQ(m_prompts.shown()[1].text, QStringLiteral("The display did not delete the program."));
    // The refused delete leaves B listed.
    EXPECT_EQ(Column(listOf(*dialog), 0), (Texts{"Z", "B"}));
    EXPECT_EQ(writes(), std::vector<std::string>{R"(POST /lumaslab_api/api/delete-program {"name":"B"})"});

    // Without a display the question names this computer.
    auto plain = open(ProgramListMode::Plain);
    choose(*plain, QStringLiteral("Z"));
    m_prompts.answerNext(UserPrompts::Answer::Yes);
    trigger(*plain, "deleteAction");
    // Index 2 follows the two prompts about B.
    EXPECT_EQ(m_prompts.shown().at(2).text, QStringLiteral("Delete the program 'Z' from this computer?"));
    EXPECT_EQ(m_prompts.lastText(), ProgramDeletedMessage());
    EXPECT_TRUE(FindProgram(QStringLiteral("Z")).name.empty());
}

TEST_F(ProgramListDialogTest, ImportRefusalsAndExport)
{
    const QString folder = m_data.path() + QStringLiteral("/outside");
    // The New folder, with an assets folder inside, later receives the exported program file.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/New/assets")));
    const std::pair<QByteArray, QString> cases[] = {
        {"not json", ImportMessage(ImportOutcome::NotProgramFile)},
        {R"({"Other":1})", ImportMessage(ImportOutcome::EmptyOrInvalid)},
        {R"({"Programs":{"Program":{"Pages":[]}}})", ImportMessage(ImportOutcome::EmptyOrInvalid)},
        {R"({"Programs":{"Program":{"Pages":[{"Name":""}]}}})", ImportMessage(ImportOutcome::NoPageName)},
    };
    store(QStringLiteral("Existing"), {10});
    auto dialog = open(ProgramListMode::Plain);
    // Each bad file replaces Bad.vsn in turn and is chosen through the Import button.
    for (const auto& [bytes, message] : cases) {
        const QString file = folder + QStringLiteral("/Bad.vsn");
        ASSERT_TRUE(WriteFile(file, bytes));
        m_prompts.chooseNext({file});
        button(*dialog, "importButton").click();
        EXPECT_EQ(m_prompts.lastText(), message) << bytes.toStdString();
    }
    // A program's own stored file is refused, since its name already exists.
    m_prompts.chooseNext({ProgramFilePath(QStringLiteral("Existing"))});
    trigger(*dialog, "importAction");
    EXPECT_EQ(m_prompts.lastText(), ImportMessage(ImportOutcome::AlreadyExists));
    EXPECT_EQ(Column(listOf(*dialog), 0), Texts{"Existing"});
    // Cancelling the chooser does nothing.
    m_prompts.clear();
    // An empty choice acts as a cancelled chooser.
    m_prompts.chooseNext({});
    button(*dialog, "importButton").click();
    // The chooser itself is recorded as a prompt, with empty text.
    ASSERT_EQ(m_prompts.shown().size(), 1u) << "the chooser and nothing after it";
    EXPECT_TRUE(m_prompts.lastText().isEmpty());

    // What Export writes, Import takes back under the file's name.
    choose(*dialog, QStringLiteral("Existing"));
    m_prompts.chooseNext({folder});
    trigger(*dialog, "exportAction");
    // Export makes a folder named after the program inside the chosen folder.
    const QString exported = folder + QStringLiteral("/Existing");
    EXPECT_EQ(m_prompts.lastText(), ProgramExportedMessage(QStringLiteral("Existing"), exported));
    // Copied under a new name, the exported program file imports as New.
    ASSERT_TRUE(QFile::copy(exported + QStringLiteral("/Existing.vsn"), folder + QStringLiteral("/New/New.vsn")));
    m_prompts.chooseNext({folder + QStringLiteral("/New/New.vsn")});
    button(*dialog, "importButton").click();
    EXPECT_EQ(m_prompts.lastText(), ImportMessage(ImportOutcome::Imported));
    EXPECT_EQ(Column(listOf(*dialog), 0), (Texts{"Existing", "New"}));
}

// The dialog for one display, for looking at it and for the README. Runs only when LUMASLAB_SCREENSHOT_DIR
// names the folder to write to (see DialogScreenshotTest for how).
TEST_F(ProgramListDialogTest, ProgramListScreenshot)
{
    const QString folder = qEnvironmentVariable("LUMASLAB_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the picture";
    store(QStringLiteral("A"), {1500000});
    store(QStringLiteral("Spring Sale"), {300000, 420000});
    store(QStringLiteral("Opening Hours"), {90000});
    auto dialog = open(ProgramListMode::Device);
    ASSERT_TRUE(settle());
    choose(*dialog, QStringLiteral("Spring Sale"));
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // LUMASLAB_SCREENSHOT_HOLD_MS adds to the 300 ms wait; when unset it counts as 0.
    QTest::qWait(qEnvironmentVariableIntValue("LUMASLAB_SCREENSHOT_HOLD_MS") + 300);
    const QString path = QDir(folder).filePath(QStringLiteral("program-list.png"));
    EXPECT_TRUE(dialog->grab().save(path)) << path.toStdString();
}

} // namespace
