// The lobby's numbered commands (the lobby window's menu items and buttons) and the
// log upload of command 46.
#include "lobby/TLobbyModule.h"

#include "Base64.h"
#include "Zlib.h"
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "webservice/THTTPPostThread.h"

#include <QFile>
#include <QUrl>

#include <array>
#include <functional>
#include <map>

namespace {

// Leader board periods of commands 34-39, in command order.
constexpr std::array<const char *, 6> LeaderBoardPeriods{"thisweek",     "thismonth",     "thisyear",
                                                         "previousweek", "previousmonth", "previousyear"};

// The newest lines a large log keeps when it is uploaded.
constexpr int LogUploadLines = 10000;

// The lines of a text as a line list reads them: CR LF, LF or CR ends a line, and a
// final line end adds no empty line.
QList<QByteArray> SplitLines(const QByteArray &Text)
{
    // Scans the text once; each CR or LF closes the line begun at start, and a CR directly
    // followed by LF counts as one line end. Example: "a\r\nb\n\nc" gives "a", "b", "" and "c",
    // while "a\n" gives just "a".
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(Text.mid(start, i - start));
        // Stepping over the LF of a CR LF pair keeps that pair from producing an extra empty line.
        if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end is a final line without a terminator; when the text ends with a
    // line end, start equals the size and nothing more is added.
    if (start < Text.size())
        lines.append(Text.mid(start));
    return lines;
}

} // namespace

QByteArray TLobbyModule::LogUploadText(const QByteArray &Log)
{
    const QList<QByteArray> lines = SplitLines(Log);
    // A log within the limit is uploaded exactly as read, with its own line ends untouched.
    if (lines.size() <= LogUploadLines)
        return Log;
    // A long log goes newest first, so the reader starts with what just happened.
    QByteArray text;
    // Walks from the last line backwards and puts CR LF in front of each line, so the result
    // begins with a line end and its first line is the newest one.
    for (qsizetype i = lines.size() - 1; i >= lines.size() - 1 - LogUploadLines; --i)
        text += "\r\n" + lines[i];
    return text;
}

// Looks the number up in a table of actions and runs the action on this module. The builder
// lambdas below return actions that capture only constants and take the module as an argument,
// never this, so one table can serve every module.
void TLobbyModule::ExecuteCommand(int Command)
{
    using Action = std::function<void(TLobbyModule &)>;
    // Turns a pointer to a TEventSlot member of Links into an action that fires that slot on the
    // module's FLinks.
    const auto hook = [](TEventSlot<> Links::*Slot) {
        return [Slot](TLobbyModule &M) { (M.FLinks.*Slot)(); };
    };
    // An option toggle flips one boolean setting, then AfterOptionToggle saves the settings and
    // pushes the options out.
    const auto toggleOption = [](const char *Name) {
        return [Name](TLobbyModule &M) {
            M.ToggleSetting(Name);
            M.AfterOptionToggle();
        };
    };
    // A filter toggle flips one boolean setting, then AfterFilterToggle saves and reselects the
    // shown sub category so its list is built again under the new filter.
    const auto toggleFilter = [](const char *Name) {
        return [Name](TLobbyModule &M) {
            M.ToggleSetting(Name);
            M.AfterFilterToggle();
        };
    };
    // Writes all three table-kind settings together: command 6 shows every kind, 8 only limit
    // tables and 9 only no-limit tables, and each then reselects from an empty selection.
    const auto tableKinds = [](bool PlayMoney, bool NoLimit, bool Limit) {
        return [=](TLobbyModule &M) {
            TDataList &settings = M.Settings();
            settings.SetBoolean(QStringLiteral("ShowPlayMoneyTables"), PlayMoney);
            settings.SetBoolean(QStringLiteral("ShowNoLimitTables"), NoLimit);
            settings.SetBoolean(QStringLiteral("ShowLimitTables"), Limit);
            M.ReselectAfterKindChange();
        };
    };
    const auto webPage = [](const char *Path) {
        return [Path](TLobbyModule &M) { M.OpenWebPage(QLatin1String(Path)); };
    };
    // Period indexes LeaderBoardPeriods, so command 34 asks for "thisweek" and command 39 for
    // "previousyear".
    const auto leaderBoard = [](int Period) {
        return [Period](TLobbyModule &M) {
            M.FLinks.ShowLeaderBoard(QLatin1String(LeaderBoardPeriods[Period]));
        };
    };

    // Static, so the map is built on the first call only; a number that is not a key here is
    // ignored.
    static const std::map<int, Action> Commands{
        {1,
         [](TLobbyModule &) {
             // Without a session module command 1 does nothing.
             if (SessionModule)
                 SessionModule->CloseApplication();
         }},
        {2, hook(&Links::ShowLogin)},
        {3, hook(&Links::NewUser)},
        {4, hook(&Links::OpenCashier)},
        {5,
         [](TLobbyModule &M) {
             // Tournament and sit-and-go lists get a warning instead of a request; any other list
             // asks for the waiting list of the selected process.
             if (M.FSubCategoryID == TourneysID || M.FSubCategoryID == SitAndGoID)
                 cr::MessagePresenter().Present(
                     TMessagePresenter::Kind::Warning,
                     QStringLiteral(
                         "The waiting list is currently unavailable, please select an open table to play."),
                     QStringLiteral("Warning..."));
             else
                 M.FLinks.RequestWaitingList(M.FProcessID);
         }},
        {6, tableKinds(true, true, true)},
        // Written with the other settings at shutdown.
        {7, [](TLobbyModule &M) { M.ToggleSetting("HideWelcomeMessage"); }},
        {8, tableKinds(false, false, true)},
        {9, tableKinds(false, true, false)},
        {10, hook(&Links::ShowAllIns)},
        {11, hook(&Links::ResetAllIns)},
        {12, hook(&Links::ShowRecordedHands)},
        {13, hook(&Links::ShowHandHistory)},
        {14, hook(&Links::ShowStatistics)},
        {15, hook(&Links::ShowTransferFunds)},
        {16, hook(&Links::ShowFindPlayer)},
        {17, hook(&Links::ShowChangeProfile)},
        {18, hook(&Links::ShowChangePlayerImage)},
        {19, hook(&Links::ShowValidateEmail)},
        {20, hook(&Links::OpenMailingAddress)},
        {21, hook(&Links::ShowChangePassword)},
        {22, toggleOption("Use4ColorsDeck")},
        {23, toggleOption("EnableAnimation")},
        {24, toggleOption("EnableChatBubbles")},
        {25, toggleOption("EnableSounds")},
        {26, toggleOption("ReverseStereoPanning")},
        {27, webPage("/support_commonquestions")},
        {28, webPage("/Rules")},
        {29, webPage("/Tip")},
        {30, hook(&Links::ShowWelcomeModal)},
        {31, webPage("/WhatsNew")},
        {32, webPage("/WhyChoose")},
        {33, hook(&Links::ShowAboutModal)},
        {34, leaderBoard(0)},
        {35, leaderBoard(1)},
        {36, leaderBoard(2)},
        {37, leaderBoard(3)},
        {38, leaderBoard(4)},
        {39, leaderBoard(5)},
        {40, hook(&Links::ShowTournLeaderPoints)},
        {41, toggleFilter("HideCompletedTournament")},
        {42, toggleFilter("HideRunningTournamens")},
        {43, toggleFilter("HideFullTables")},
        {44,
         [](TLobbyModule &M) {
             // The flag is set only once the request call has returned; if that call throws, the
             // flag keeps its old value.
             M.FRequests.GetBalanceInfo();
             M.FMoreChipsRequested = true;
         }},
        {45, webPage("/forum")},
        {46, [](TLobbyModule &M) { M.SendLogFile(); }},
    };

    const auto command = Commands.find(Command);
    // An unknown command returns before OnCommandExecuted, so it raises no executed notification.
    if (command == Commands.end())
        return;
    // A throwing action is logged at level 1 and swallowed; OnCommandExecuted still runs after it.
    try {
        command->second(*this);
    } catch (...) {
        Logger.Log(QStringLiteral("LobbyModule.ExecuteCommand failed"), 1);
    }
    OnCommandExecuted();
}

void TLobbyModule::ToggleSetting(const char *Name)
{
    const QString name = QLatin1String(Name);
    // Reads and writes under the same name, so each call inverts the stored boolean.
    Settings().SetBoolean(name, !Settings().GetBoolean(name));
}

void TLobbyModule::SaveSettings()
{
    // Without a session module the changed settings stay in memory only.
    if (SessionModule)
        SessionModule->SaveToRegistry();
}

void TLobbyModule::ReselectAfterKindChange()
{
    SaveSettings();
    // Index and id are cleared before reselecting, so the earlier selection does not survive into
    // a list that may no longer show it.
    FProcessIndex = 0;
    FProcessID = 0;
    SelectSubCategory(FSubCategoryID);
}

void TLobbyModule::AfterOptionToggle()
{
    SaveSettings();
    FLinks.UpdateOptions();
    OnOptionsChanged();
}

void TLobbyModule::AfterFilterToggle()
{
    SaveSettings();
    SelectSubCategory(FSubCategoryID);
}

void TLobbyModule::OpenWebPage(const QString &Path)
{
    QString site = Settings().GetString(QLatin1String(WebSiteSetting)).trimmed();
    // Dropping trailing slashes keeps a site setting that ends in "/" from producing a double
    // slash in front of paths such as "/Rules".
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    const QUrl url(site + Path);
    // Only a web address is handed to the desktop: the setting must not start programs.
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        // The refused site text is logged, not the full address.
        Logger.Log(QStringLiteral("LobbyModule.OpenWebPage: not a web address: ") + site, 1);
        return;
    }
    FLinks.OpenUrl(url);
}

void TLobbyModule::SendLogFile()
{
    // Flushing first puts the lines the logger still buffers into the file read below.
    Logger.Flush();
    const QString folder = SessionModule ? SessionModule->AppPath() : cr::AppOptions::DataDir();
    // The folder is joined without a separator, so it has to end with one.
    QFile file(folder + QStringLiteral("DAZ.log"));
    // A missing or unreadable log ends the command quietly, with no message.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray text = LogUploadText(file.readAll());
    file.close();

    const cr::Bytes packed =
        cr::PackString(std::string_view(text.constData(), static_cast<size_t>(text.size())));
    const std::string base64 = cr::EncodeBase64(packed);
    const QString host = Settings().GetString(QStringLiteral("webservicehost"));
    // An unset UserID slot counts as not logged in; by then the log has already been read and
    // packed.
    const int userID = FLinks.UserID ? FLinks.UserID() : 0;
    // The upload service keeps logs for logged-in players only.
    if (userID <= 0) {
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Info,
                                       QStringLiteral("Please log in before sending the log file."),
                                       QStringLiteral("Information..."));
        return;
    }
    // Example: user 42 uploads into "DAZLogs\42" under the file name "DAZ.pack".
    const QString remoteFolder = QStringLiteral("DAZLogs\\") + QString::number(userID);
    const QString buffer = QString::fromLatin1(base64.data(), static_cast<qsizetype>(base64.size()));
    // The size sent is the packed byte count, not the length of the Base64 text in buffer.
    const int size = static_cast<int>(packed.size());
    // A true result means the lobby window took over the upload; only otherwise is a worker
    // created here.
    if (FLinks.StartLogUpload(host, remoteFolder, QStringLiteral("DAZ.pack"), size, buffer,
                              QStringLiteral("false")))
        return;
    // The worker reports nothing (no callback); its progress and end go to the lobby window.
    auto *worker = new THTTPPostThread(this, QStringLiteral("false"), false, 0, remoteFolder, host,
                                       QStringLiteral("DAZ.pack"), size, size, buffer);
    connect(worker, &THTTPPostThread::Progress, this,
            [this](qint64 Sent, qint64 Total) { OnLogUploadProgress(Sent, Total); });
    // The outcome is logged at level 2 before OnLogUploadFinished passes it on.
    connect(worker, &THTTPPostThread::Finished, this, [this](bool Success) {
        Logger.Log(QStringLiteral("LobbyModule.SendLogFile: ") +
                       (Success ? QStringLiteral("log file sent") : QStringLiteral("log upload failed")),
                   2);
        OnLogUploadFinished(Success);
    });
}
