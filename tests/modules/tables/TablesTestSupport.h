// A process module on a working session in a temporary data folder, with a scripted
// view in place of the web view and its requests recorded instead of sent.
#pragma once

#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "files/TDownloadSession.h"
#include "tables/TProcessModule.h"

#include "RecordingPresenter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// gtest calls a PrintTo overload matching a value's type when it prints that value in a failure
// message. This one shows a QString as its UTF-8 text in double quotes.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace tablestest {

// What the process module did to one table window.
struct ViewLog {
    // Every message passed to the view, oldest first. LastStatus searches it from the end for the
    // newest one of a kind.
    QStringList passed;
    QString movie;
    int shown = 0;
    int hidden = 0;
    // Stays -1 until SetViewSize is called, so a test can tell an unset size from any real one.
    int width = -1;
    int height = -1;
    bool closeQueryDetached = false;
    QString caption;
    bool active = false;
    // Set by the FakeView destructor. The log is shared, so this can still be read after the
    // module has deleted the view.
    bool destroyed = false;
    int attention = 0;
};

// Stands in for a table window. Each override writes what it was asked into a ViewLog shared with
// the fixture instead of drawing. IsActiveTable answers from the log, so a test can set which
// table counts as active.
class FakeView : public cr::TableWindow {
public:
    explicit FakeView(std::shared_ptr<ViewLog> Log) : FLog(std::move(Log)) {}
    ~FakeView() override { FLog->destroyed = true; }
    void LoadMovie(TGameProcess &, const QString &Path) override { FLog->movie = Path; }
    void PassMessage(const QString &Text) override { FLog->passed << Text; }
    void ShowTable() override { ++FLog->shown; }
    void SetViewSize(int Width, int Height) override
    {
        FLog->width = Width;
        FLog->height = Height;
    }
    void DetachCloseQuery() override { FLog->closeQueryDetached = true; }
    void HideTable() override { ++FLog->hidden; }
    void SetCaption(const QString &Caption) override { FLog->caption = Caption; }
    bool IsActiveTable() const override { return FLog->active; }
    void AskAttention() override { ++FLog->attention; }

private:
    std::shared_ptr<ViewLog> FLog;
};

struct LoadingLog {
    QString status;
    bool visible = false;
    bool bound = true;
    // The progress callback handed to CreateLoadingWindow, kept so a test can call it itself.
    std::function<void(int, int)> receiver;
};

class FakeLoading : public cr::LoadingWindow {
public:
    explicit FakeLoading(std::shared_ptr<LoadingLog> Log) : FLog(std::move(Log)) {}
    void SetStatus(const QString &Text) override { FLog->status = Text; }
    void ShowLoading() override { FLog->visible = true; }
    void HideLoading() override { FLog->visible = false; }
    void Unbind() override { FLog->bound = false; }

private:
    std::shared_ptr<LoadingLog> FLog;
};

class TablesTest : public ::testing::Test {
protected:
    // The data folder and settings file are set before any module is made. The global session
    // pointer is set and the session put in the working state before the process module is
    // created. A failing ASSERT here ends SetUp early.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        session->SetState(ssWorking);
        module = std::make_unique<TProcessModule>();
        module->SetFilesFolder(QStringLiteral("/cache/Files/"));
        module->SetDefaultMovieName(QStringLiteral("index.html"));

        // Each request appends a readable line to sent instead of reaching a server, and reports
        // success, so tests compare sent against expected lines.
        TProcessModule::Requests r;
        r.CheckEnter = [this](int ID) { return Record(QStringLiteral("checkenter %1").arg(ID)); };
        r.ProcInit = [this](int ID, const QString &Password) {
            return Record(QStringLiteral("procinit %1 %2").arg(ID).arg(Password));
        };
        r.GameAction = [this](const QString &Text) { return Record(Text); };
        r.ResetAllIn = [this] { return Record(QStringLiteral("apresetallin")); };
        // Returns -1 when filesJobResult is negative. Otherwise it returns a fresh job ID from
        // nextJob: 100 for the first table opened, 101 for the next.
        r.ProcessFiles = [this](int ID, std::function<void(TDownloadSession &)>) {
            Record(QStringLiteral("fmgetprocessfiles %1").arg(ID));
            return filesJobResult < 0 ? -1 : nextJob++;
        };
        r.PlayerLogo = [this](int UserID, int, std::function<void(TDownloadSession &)>) {
            Record(QStringLiteral("fmgetplayerlogo %1").arg(UserID));
            return logoJobResult;
        };
        module->SetRequests(r);

        auto &links = module->Hooks();
        // Each table window the module makes appends a new ViewLog to views, so ViewOf(0) is the
        // first table opened.
        links.CreateTableWindow = [this](TGameProcess &) -> std::unique_ptr<cr::TableWindow> {
            views.push_back(std::make_shared<ViewLog>());
            return std::make_unique<FakeView>(views.back());
        };
        links.CreateLoadingWindow =
            [this](int, int, std::function<void(int, int)> Receiver) -> std::unique_ptr<cr::LoadingWindow> {
            loadings.push_back(std::make_shared<LoadingLog>());
            loadings.back()->receiver = std::move(Receiver);
            return std::make_unique<FakeLoading>(loadings.back());
        };
        // Counts each password prompt and always accepts, filling in typedPassword.
        links.AskTablePassword = [this](QString &Password) {
            ++passwordAsked;
            Password = typedPassword;
            return true;
        };
        links.Logged = [this] { return logged; };
        // User ID 40 and login "me" while logged is true; 0 and an empty name otherwise.
        links.UserID = [this] { return logged ? 40 : 0; };
        links.LoginName = [this] { return logged ? QStringLiteral("me") : QString(); };
        links.ChatAllowed = [this] { return chatAllowed; };
        links.ShowLogin.Set(nullptr, [this] { ++loginShown; });
        links.RestoreLobbyWindow.Set(nullptr, [this] { ++lobbyRestored; });
        links.MinimizeLobbyWindow.Set(nullptr, [this] { ++lobbyMinimized; });
        // Only currency 2 has a balance, 125.5 with 20 reserved; any other currency reports none.
        links.Balance = [](int CurrencyID, QString &Balance, QString &Reserved) {
            if (CurrencyID != 2)
                return false;
            Balance = QStringLiteral("125.5");
            Reserved = QStringLiteral("20");
            return true;
        };
    }

    // The process module is destroyed first. The global session pointer is cleared before the
    // session itself is destroyed, and AppOptions is reset last.
    void TearDown() override
    {
        module.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    bool Record(const QString &Text)
    {
        sent << Text;
        return true;
    }

    // Opens a table and lets its files arrive: the view is loaded.
    TGameProcess &Load(int ProcessID, TProcessKind Kind = pkTable, int RecordedHandID = 0)
    {
        if (Kind == pkTable)
            module->OpenTable(ProcessID, 7, QStringLiteral("Aurora"), QStringLiteral("Hold'em"));
        else if (Kind == pkTournamentTable)
            module->OpenTournamentTable(ProcessID, 55, 0, QStringLiteral("Table 1"), QStringLiteral("Sunday"),
                                        7);
        else
            module->OpenRecordedHand(ProcessID, RecordedHandID, QString(), QStringLiteral("hand"),
                                     QStringLiteral("Aurora"));
        TGameProcess *p = module->FindProcess(ProcessID, RecordedHandID);
        EXPECT_NE(p, nullptr);
        // Reports the process's download job done at 100, as on the files' arrival, so the module
        // goes on to load the view.
        module->FilesProgress(p->FDownloadID, jsDone, 100, 0);
        return *p;
    }

    // Runs the start handshake: loaded, the check-enter answer, every start message taken.
    TGameProcess &Start(int ProcessID, TProcessKind Kind = pkTable)
    {
        // The handshake in order: the view says it loaded at 784 by 552, the server accepts entry
        // with result 0 and sends procinit, then the view takes every queued message.
        TGameProcess &p = Load(ProcessID, Kind);
        View(p, QStringLiteral("<loaded width=\"784\" height=\"552\"/>"));
        Server(QStringLiteral("<gaaction processid=\"%1\"><gacheckenter result=\"0\"/></gaaction>")
                   .arg(ProcessID));
        Server(QStringLiteral("<gaaction processid=\"%1\"><procinit game=\"holdem\"/></gaaction>")
                   .arg(ProcessID));
        Drain(p);
        return p;
    }

    // The view takes every queued message.
    void Drain(TGameProcess &Process)
    {
        // Each readytoreceive lets the module hand over one queued message. The loop ends only
        // when the module clears FBusy.
        while (Process.FBusy)
            View(Process, QStringLiteral("<readytoreceive/>"));
    }

    void View(TGameProcess &Process, const QString &Text) { module->DoCommand(Process, Text); }

    // Wraps Actions in an object element named process. For example, "<wlcancel
    // processid=\"12\"/>" becomes its only child. The result is parsed with pugixml and the root
    // element is handed to RunCommand. A parse failure fails the test and skips RunCommand.
    void Server(const QString &Actions)
    {
        pugi::xml_document doc;
        const QByteArray text =
            (QStringLiteral("<object name=\"process\">") + Actions + QStringLiteral("</object>")).toUtf8();
        ASSERT_TRUE(doc.load_buffer(text.constData(), size_t(text.size())));
        module->RunCommand(doc.document_element());
    }

    // Index is creation order; at() throws if fewer views were made.
    ViewLog &ViewOf(size_t Index) { return *views.at(Index); }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TProcessModule> module;
    RecordingPresenter presenter;
    // Every request line in send order, from the process module's requests and from any other
    // recorder that calls Record.
    QStringList sent;
    std::vector<std::shared_ptr<ViewLog>> views;
    std::vector<std::shared_ptr<LoadingLog>> loadings;
    int nextJob = 100;
    int filesJobResult = 0;
    int logoJobResult = -1;
    int passwordAsked = 0;
    QString typedPassword = QStringLiteral("secret");
    bool logged = true;
    bool chatAllowed = true;
    int loginShown = 0;
    int lobbyRestored = 0;
    int lobbyMinimized = 0;
};

} // namespace tablestest
