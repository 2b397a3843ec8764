// The table window: the stay-on-top rule, the view's commands, the close question, and
// the real table view running in the web view through the host bridge.
#include "tables/forms/TProcessForm.h"
#include "core/AppOptions.h"
#include "core/TSessionModule.h"
#include "files/TDownloadSession.h"
#include "tables/TProcessModule.h"
#include "tables/TableLayout.h"
#include "tables/forms/TablePlacer.h"
#include "tables/forms/TableViewPage.h"
#include "tables/forms/TableWindowFactory.h"

#include "RecordingPresenter.h"

#include "ui/forms/TThemeEngineModule.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPalette>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Polls Condition and lets queued Qt events (web view loads, bridge calls, timers) run for up to
// 20 ms a turn, with a 5 ms sleep between turns. It returns false once TimeoutMs has passed with
// Condition still false. Condition is checked before the deadline, so a condition that is already
// true returns true at once.
bool WaitFor(const std::function<bool()> &Condition, int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// One case of the stay-on-top rule: a window size, the work area it must fit in and the expected
// answer, with name labelling the generated test.
struct TopRow {
    const char *name;
    QSize window;
    QRect workArea;
    bool staysOnTop;
};

class StayOnTopTest : public ::testing::TestWithParam<TopRow> {};

TEST_P(StayOnTopTest, OnlyAWindowThatDoesNotFitStaysOnTop)
{
    EXPECT_EQ(TProcessForm::StaysOnTop(GetParam().window, GetParam().workArea), GetParam().staysOnTop);
}

// The rows cover both edges. A height of 600 against 570 does not fit, and 800x600 fits in
// 1024x738. A window exactly as wide as the area (1024 of 1024) already counts as not fitting.
const TopRow topRows[] = {
    {"TallerThanWorkArea", {800, 600}, {0, 0, 800, 570}, true},
    {"FitsInWorkArea", {800, 600}, {0, 0, 1024, 738}, false},
    {"ExactWidth", {1024, 600}, {0, 0, 1024, 738}, true},
};

// The lambda names each generated case after its row instead of an index.
INSTANTIATE_TEST_SUITE_P(Sizes, StayOnTopTest, ::testing::ValuesIn(topRows),
                         [](const auto &Info) { return std::string(Info.param.name); });

// A working session, the process module with recorded requests and the real windows.
class TableWindowTest : public ::testing::Test {
protected:
    // The data folder and settings file are set first, so the session and module built after them
    // read from the temporary folder. The session is published through SessionModule and set to
    // working before the process module is built.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        session->SetState(ssWorking);
        module = std::make_unique<TProcessModule>();
        // Installing the factory gives the module the window type that Form casts FForm back to.
        cr::TableWindowFactory::Install(*module);
        module->Hooks().Logged = [] { return true; };
        module->Hooks().UserID = [] { return 40; };
        module->Hooks().LoginName = [] { return QStringLiteral("me"); };
        TProcessModule::Requests r;
        // CheckEnter and GameAction only record their text into sent and report success, so tests
        // read from that list what the module would have sent to the server.
        r.CheckEnter = [this](int ID) { return Record(QStringLiteral("checkenter %1").arg(ID)); };
        r.GameAction = [this](const QString &Text) { return Record(Text); };
        // Every download request gets ID 5, the ID the tests pass to FilesProgress to finish a
        // table's files.
        r.ProcessFiles = [this](int, std::function<void(TDownloadSession &)>) { return 5; };
        module->SetRequests(r);
        const QString files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
        QDir().mkpath(files);
        module->SetFilesFolder(files);
        module->SetDefaultMovieName(QStringLiteral("index.html"));
    }

    // Runs in the reverse order of SetUp: the module and its windows go first, then SessionModule
    // is cleared and the session destroyed, and the options are reset last for the next test.
    void TearDown() override
    {
        module.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // Returns true so the module sees each recorded request as sent.
    bool Record(const QString &Text)
    {
        sent << Text;
        return true;
    }

    // Reaches the concrete window behind the process's FForm, so tests can call TProcessForm
    // members directly.
    TProcessForm &Form(TGameProcess &Process) { return *dynamic_cast<TProcessForm *>(Process.FForm.get()); }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TProcessModule> module;
    RecordingPresenter presenter;
    // Every request text the module sent, in order.
    QStringList sent;
};

TEST_F(TableWindowTest, OnlySendMsgInExactCaseReachesTheModule)
{
    module->OpenTable(3, 1, QStringLiteral("T"), QStringLiteral("S"));
    TGameProcess *p = module->FindProcess(3, 0);
    ASSERT_NE(p, nullptr);
    // Finishing download 5 puts the table's view in place before any commands reach the form.
    module->FilesProgress(5, jsDone, 100, 0);
    TProcessForm &form = Form(*p);
    // Only the exact command name counts. Lower-case "sendmsg" and "Quit" with the same payload
    // send nothing, while "SendMsg" with <loaded/> makes the module ask to enter table 3.
    form.ShockwaveFlashFSCommand(QStringLiteral("sendmsg"), QStringLiteral("<loaded/>"));
    form.ShockwaveFlashFSCommand(QStringLiteral("Quit"), QStringLiteral("<loaded/>"));
    EXPECT_TRUE(sent.isEmpty());
    form.ShockwaveFlashFSCommand(QStringLiteral("SendMsg"), QStringLiteral("<loaded/>"));
    EXPECT_EQ(sent, QStringList{QStringLiteral("checkenter 3")});
}

TEST_F(TableWindowTest, CloseButtonAsksTheViewAndKeepsTheWindow)
{
    module->OpenTable(3, 1, QStringLiteral("T"), QStringLiteral("S"));
    TGameProcess *p = module->FindProcess(3, 0);
    module->FilesProgress(5, jsDone, 100, 0);
    // A running, busy process makes the close go through the view's queue instead of closing at
    // once.
    p->FState = psRunning;
    p->FBusy = true; // the view holds a message: the close request waits in the queue
    TProcessForm &form = Form(*p);
    form.ShowTable();
    // close() returns false because the close event is refused. The window stays shown, and
    // <gamefinished/> is the only message queued for the view.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(p->FQueue.size(), 1u);
    EXPECT_EQ(p->FQueue.front(), QStringLiteral("<gamefinished/>"));
}

TEST_F(TableWindowTest, ShowTablePlacesAHiddenWindowByTheLayoutAndKeepsAVisibleOnesPlace)
{
    module->OpenTable(3, 1, QStringLiteral("T"), QStringLiteral("S"));
    TProcessForm &form = Form(*module->FindProcess(3, 0));
    form.ShowTable();
    // One table alone fills its tile of the screen (the default layout), frame included.
    const QRect area = cr::TablePlacer::AreaOf(form.screen());
    const QRect tile = cr::TableLayout::Places(cr::TableArrangement::Tile, 1, area).at(0);
    EXPECT_EQ(form.frameGeometry().topLeft(), tile.topLeft());
    EXPECT_LE(std::abs(form.frameGeometry().width() - tile.width()), 2);
    // Moving to 3,4 from the area's corner, then showing again, must leave that position
    // untouched.
    form.move(area.topLeft() + QPoint(3, 4));
    const QPoint placed = form.pos();
    form.ShowTable();
    EXPECT_EQ(form.pos(), placed) << "a visible table keeps the place the player gave it";
}

TEST_F(TableWindowTest, TablesAreResizableDownToTheReadableSizeAndOutlinedWhenWaiting)
{
    module->OpenTable(3, 1, QStringLiteral("T"), QStringLiteral("S"));
    TProcessForm &form = Form(*module->FindProcess(3, 0));
    form.ShowTable();
    // The readable minimum is the only size limit: the maximum stays Qt's unbounded
    // QWIDGETSIZE_MAX and the maximize button is offered.
    EXPECT_EQ(form.minimumSize(), cr::TableLayout::MinimumSize());
    EXPECT_EQ(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    // A 200x100 request is raised to the minimum size, while 1200x845 is taken as given.
    form.resize(200, 100);
    EXPECT_EQ(form.size(), cr::TableLayout::MinimumSize());
    form.resize(1200, 845);
    EXPECT_EQ(form.size(), QSize(1200, 845));
    // The view fills the window inside the outline band.
    EXPECT_EQ(form.ShockwaveFlash->geometry(),
              form.rect().adjusted(TProcessForm::OutlineWidth, TProcessForm::OutlineWidth,
                                   -TProcessForm::OutlineWidth, -TProcessForm::OutlineWidth));
    // The outline shows through the window's palette, so raising the alert must change
    // QPalette::Window and clearing it must restore the exact colour seen before.
    const QColor plain = form.palette().color(QPalette::Window);
    form.AlertTable(true, false);
    EXPECT_TRUE(form.Outlined());
    EXPECT_NE(form.palette().color(QPalette::Window), plain);
    form.AlertTable(false, false);
    EXPECT_FALSE(form.Outlined());
    EXPECT_EQ(form.palette().color(QPalette::Window), plain);
}

TEST_F(TableWindowTest, ASecondTableTakesTheNextTileAndTheFirstMakesRoom)
{
    module->OpenTable(3, 1, QStringLiteral("T"), QStringLiteral("S"));
    module->FilesProgress(5, jsDone, 100, 0);
    module->OpenTable(4, 1, QStringLiteral("U"), QStringLiteral("S"));
    // ProcessFiles answers 5 for both tables, so the second table's download ID is set to 6 by
    // hand. FilesProgress(6, ...) then finishes only that table.
    module->FindProcess(4, 0)->FDownloadID = 6;
    module->FilesProgress(6, jsDone, 100, 0);
    TProcessForm &first = Form(*module->FindProcess(3, 0));
    TProcessForm &second = Form(*module->FindProcess(4, 0));
    first.ShowTable();
    second.ShowTable();
    // The placer records each window's tile index in a property: 0 for the first table, 1 for the
    // second.
    EXPECT_EQ(first.property(cr::TablePlacer::PlaceProperty).toInt(), 0);
    EXPECT_EQ(second.property(cr::TablePlacer::PlaceProperty).toInt(), 1);
    EXPECT_FALSE(first.frameGeometry().intersects(second.frameGeometry()))
        << "never one table exactly on top of the last";
    // The tables of one view folder share one confined profile.
    ASSERT_NE(dynamic_cast<cr::TableViewPage *>(first.ShockwaveFlash->page()), nullptr);
    ASSERT_NE(dynamic_cast<cr::TableViewPage *>(second.ShockwaveFlash->page()), nullptr);
    EXPECT_EQ(first.ShockwaveFlash->page()->profile(), second.ShockwaveFlash->page()->profile());
    EXPECT_NE(first.ShockwaveFlash->page()->profile(), QWebEngineProfile::defaultProfile());
}

// The table view itself, in the web view, through the injected bootstrap.
TEST_F(TableWindowTest, RealViewLoadsTakesMessagesAndStartsTheGame)
{
    // The shipped hold'em view is copied into the files folder under the default movie name, so
    // the module loads the real page.
    const QString source = QStringLiteral(CR_SOURCE_DIR "/tableviews/holdem/");
    const QString files = dir.filePath(QStringLiteral("Files")) + QLatin1Char('/');
    for (const QString &name :
         {QStringLiteral("index.html"), QStringLiteral("table.js"), QStringLiteral("table.css")})
        ASSERT_TRUE(QFile::copy(source + name, files + name)) << name.toStdString();

    module->OpenTable(1203, 7, QStringLiteral("Aurora"), QStringLiteral("Hold'em"));
    TGameProcess *p = module->FindProcess(1203, 0);
    ASSERT_NE(p, nullptr);
    module->FilesProgress(5, jsDone, 100, 0);
    // Finishing the files starts loading the view, and psLoading holds until the page reports
    // itself.
    ASSERT_EQ(p->FState, psLoading);

    // checkenter 1203 is sent only after the page's loaded message crosses the bridge, so this
    // allows up to 60 seconds for the web engine to start and load the view.
    ASSERT_TRUE(WaitFor([&] { return sent.contains(QStringLiteral("checkenter 1203")); }, 60000))
        << "the view's loaded message never arrived";

    pugi::xml_document doc;
    // The server's answer to the enter check and the table setup for process 1203, wrapped in one
    // process object the way RunCommand takes it.
    const char *server = R"(<object name="process">
<gaaction processid="1203"><gacheckenter result="0"/></gaaction>
<gaaction processid="1203"><procinit game="holdem" pokertype="1" limit="nl" seats="6" name="Aurora" currency="1"
 sign="" sb="1" bb="2" ante="0" bringin="0" smallbet="2" bigbet="4" minbuyin="40" maxbuyin="200" turntime="20"
 tournament="0" handid="0" dealer="0" street="" board="">
 <seat n="2" userid="12" name="alice" stack="96" state="waiting" bet="0" cards="" up="" avatar="0" city="Oslo"/>
</procinit></gaaction></object>)";
    ASSERT_TRUE(doc.load_string(server));
    module->RunCommand(doc.document_element());

    // The view takes every message (answering each) and reports the game started.
    ASSERT_TRUE(WaitFor(
        [&] {
            // The view has settled only when it has answered every message: nothing is in flight,
            // both queues are empty, the game is running and the window is shown.
            return p->FState == psRunning && !p->FBusy && p->FQueue.empty() && p->FDeferredQueue.empty() &&
                   Form(*p).isVisible();
        },
        30000));
    // The title is the fourth OpenTable argument followed by the third.
    EXPECT_EQ(Form(*p).windowTitle(), QStringLiteral("Hold'em Aurora"));

    // A decision from the page goes to the server with the table header.
    Form(*p).ShockwaveFlash->page()->runJavaScript(QStringLiteral(
        "window.fsCommand('SendMsg', '<gaaction><sit seat=\"3\" amount=\"100\"/></gaaction>')"));
    // QStringList::filter matches a literal substring, so this finds the sent text whose header
    // holds this table's 1203 and 7.
    ASSERT_TRUE(WaitFor([&] { return !sent.filter(QStringLiteral("%1203,7*")).isEmpty(); }, 10000));
    EXPECT_TRUE(sent.filter(QStringLiteral("%1203,7*")).first().contains(QStringLiteral("<sit seat=\"3\"")));
}

} // namespace
