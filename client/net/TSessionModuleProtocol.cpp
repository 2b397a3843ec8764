// The session protocol half of TSessionModule: choosing the server, the connect
// handshake and its reply, the client and system-file updates, counting the
// synchronisation replies, and reconnecting after a loss.
#include "core/TSessionModule.h"

#include "core/ChildCommands.h"
#include "core/ResultText.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMachineIdentity.h"
#include "core/TMessagePresenter.h"
#include "core/TSettingsStore.h"
#include "files/TDownloadSession.h"
#include "files/TFileManagerModule.h"
#include "files/THTTPGetFileThread.h"
#include "files/UpdateSignature.h"
#include "lobby/TLobbyModule.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"

#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace {

// Warning texts shown through ShowWarning just before the client terminates: after a failed client
// update, failed system files, or too many reconnect attempts.
const QString UpdateFailedText = QStringLiteral(
    "Software updating has failed. Please try updating again and if this error continues, contact support.");
const QString GraphicsFailedText = QStringLiteral(
    "Graphic files updating has failed. Please try updating again and if this error continues, "
    "contact support.");
const QString UnreachableText = QStringLiteral(
    "CorvalenPoker Servers are unreachable at this time because of network problems or other technical "
    "reasons. Please try connecting again and if this error continues, contact Support.");

// The content type of the table view's main page in the server's file lists.
constexpr int TableViewContentType = 3;

QString Attr(const pugi::xml_node &Node, const char *Name)
{
    // Attribute text decoded as UTF-8; a missing attribute yields an empty string.
    return QString::fromUtf8(Node.attribute(Name).value());
}

// A decimal attribute; 0 when missing or not a number.
int IntAttr(const pugi::xml_node &Node, const char *Name)
{
    bool ok = false;
    // Surrounding blanks are removed first, so " 42 " gives 42 while "42x" gives 0.
    const int value = Attr(Node, Name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// One entry of a comma-separated list: the only one, or one chosen at random.
QString ChooseEntry(const QString &List)
{
    // An empty list splits into one empty entry, which comes back as an empty string. The caller
    // then finds no host or port.
    const QStringList entries = List.split(QLatin1Char(','));
    if (entries.size() == 1)
        return entries.front().trimmed();
    // bounded(n) yields 0..n-1 and the clamp keeps the index inside the list. With "a, b, c" each
    // entry is equally likely and comes back without its blanks.
    const int index =
        std::clamp(int(QRandomGenerator::global()->bounded(entries.size())), 0, int(entries.size()) - 1);
    return entries[index].trimmed();
}

void ShowWarning(const QString &Text)
{
    // Logged as well: the box is modal and a log reader must see why the client stopped.
    Logger.Log(QStringLiteral("SessionModule warning: ") + Text, 1);
    cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, Text, QStringLiteral("Warning..."));
}

// Counts a synchronisation reply only while a synchronisation runs: the same replies
// arriving later (a lobby refresh, say) are not steps.
bool Synchronizing()
{
    // A null SessionModule counts as not synchronising, so nothing is counted.
    return SessionModule &&
           (SessionModule->State() == ssConnecting || SessionModule->State() == ssReconnecting);
}

void CountStep()
{
    if (Synchronizing())
        SessionModule->SyncStep();
}

// Stand-in for the cashier's handling of the two synchronisation replies it owns:
// counts each accepted one. The cashier module registers the same route when it is
// created and takes them over.
void CashierSyncStandIn(const pugi::xml_node &Node)
{
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        const std::string_view name = child.name();
        // Only accepted (result 0) country and state replies count; any other child of the cashier
        // node is ignored here.
        if ((name == "apgetcountries" || name == "apgetstates") && cr::ReplyResultCode(child) == 0)
            CountStep();
    }
}

} // namespace

void TSessionModule::AttachProtocol()
{
    // The timer repeats, but ReconnectTimerTimer stops it before reconnecting, so each start gives
    // one attempt.
    FReconnectTimer.setSingleShot(false);
    // UniqueConnection stops a second AttachProtocol call from connecting the timeout twice, which
    // would run two reconnects per tick.
    connect(&FReconnectTimer, &QTimer::timeout, this, &TSessionModule::ReconnectTimerTimer,
            Qt::UniqueConnection);
    // A URL opener set before this call is kept; only an unset one falls back to the desktop
    // service.
    if (!OpenUrl)
        OpenUrl = [](const QUrl &Url) { QDesktopServices::openUrl(Url); };
    if (TCPSocketModule) {
        TCPSocketModule->SetSettings(FSettings.get());
        // Socket events are routed back here: a connect starts the handshake and a loss starts the
        // reconnect logic.
        TCPSocketModule->SetOnConnected(this, [this] { OnSocketConnected(); });
        TCPSocketModule->SetOnDisconnected(this, [this] { OnSocketDisconnected(); });
    }
    if (ParserModule) {
        ParserModule->SetSettings(FSettings.get());
        ParserModule->RegisterRoute("session", [this](const pugi::xml_node &Node) { RunCommand(Node); });
        ParserModule->RegisterRoute("conversions",
                                    [](const pugi::xml_node &Node) { Conversions.RunCommand(Node); });
        ParserModule->RegisterRoute("cashier", &CashierSyncStandIn);
    }
    // Conversions counts through CountStep, which ignores replies outside a synchronisation. The
    // lobby hook calls SyncStep directly, with no such check.
    Conversions.OnSyncStep.Set(this, &CountStep);
    if (LobbyModule)
        LobbyModule->Hooks().SyncStep.Set(this, [this] { SyncStep(); });
    // Other code begins connecting through StartConnection, which runs InitConnect just as a
    // reconnect does.
    StartConnection = [this] { InitConnect(); };
}

void TSessionModule::InitConnect()
{
    Guarded("InitConnect", [this] {
        Logger.Log(QStringLiteral("SessionModule.InitConnect"), 1);
        // A reconnect keeps ssReconnecting, so that SyncStep logs in again once synchronisation
        // completes.
        if (FState != ssReconnecting)
            SetState(ssConnecting);
        // The session id and counters restart on every attempt, so nothing from an earlier session
        // carries into the new handshake.
        FSessionID = 0;
        FSyncCount = 0;
        FProgress = 0;
        if (!TCPSocketModule) {
            // With no socket module there is nothing to connect, so the client terminates with
            // false.
            TerminateApplication(false);
            return;
        }

        // ssl "1" selects SSL and "2" Blowfish. Anything else, including an empty or non-numeric
        // setting that toInt turns into 0, selects plain.
        const int ssl = FSettings->GetString(QStringLiteral("ssl")).trimmed().toInt();
        TCPSocketModule->SetMode(ssl == 1 ? tmSSL : ssl == 2 ? tmBlowfish : tmPlain);

        QString hosts = FSettings->GetString(QStringLiteral("host"));
        // An empty host setting falls back to the default host key. A comma-separated list picks
        // one server per attempt, so retries may reach different hosts.
        if (hosts.isEmpty())
            hosts = FSettings->GetString(QLatin1String(TSettingsStore::DefaultHost));
        TCPSocketModule->SetHost(ChooseEntry(hosts));

        QString ports = FSettings->GetString(QStringLiteral("port"));
        if (ports.isEmpty())
            ports = FSettings->GetString(QLatin1String(TSettingsStore::DefaultPort));
        // The port falls back from the port setting to the default port key and then to 4000.
        if (ports.isEmpty())
            ports = QStringLiteral("4000");
        bool ok = false;
        const uint port = ChooseEntry(ports).toUInt(&ok);
        // A port that is not a number or exceeds 65535 becomes 0. For example, "4000,x" may pick
        // "x" and end as 0.
        TCPSocketModule->SetPort(ok && port <= 65535 ? quint16(port) : 0);

        // An empty host or a port of 0 ends the client instead of connecting.
        if (!TCPSocketModule->Host().isEmpty() && TCPSocketModule->Port() != 0)
            TCPSocketModule->Connect();
        else
            TerminateApplication(false);
    });
}

void TSessionModule::OnSocketConnected()
{
    Guarded("OnSocketConnected", [] {
        // There is no separate task-bar window to hide here: the windows carry their own.
        QString host;
        QString ip;
        // Fills host and ip from the local machine. The adapter addresses go out as macaddress, ip
        // as internalip and host as internalhost.
        TMachineIdentity::GetLocalHostAndIP(host, ip);
        if (ParserModule)
            ParserModule->Send_Connect(TMachineIdentity::GetAdapterAddresses(), ip, host);
    });
}

void TSessionModule::RunCommand(const pugi::xml_node &Node)
{
    using Handler = void (TSessionModule::*)(const pugi::xml_node &);
    static constexpr std::array<std::pair<std::string_view, Handler>, 2> Handlers{{
        {"connect", &TSessionModule::Run_Connect},
        {"message", &TSessionModule::ShowServerMessage},
    }};
    // Children are matched by exact element name: connect goes to Run_Connect and message to
    // ShowServerMessage.
    cr::RunChildCommands(*this, Node, Handlers, "SessionModule", cr::NameMatch::Exact);
}

void TSessionModule::Run_Connect(const pugi::xml_node &Node)
{
    // Cleared first, so that a refused or malformed reply leaves no session id behind.
    FSessionID = 0;
    const int result = cr::ReplyResultCode(Node);
    if (result == 0) {
        // A missing or non-numeric sessionid reads as 0, which leads to the disconnect below.
        FSessionID = IntAttr(Node, "sessionid");
        if (Node.attribute("magicword") && TCPSocketModule)
            TCPSocketModule->SetKeyFromMagicWord(Attr(Node, "magicword"));
        // Each limit is overwritten only when its attribute is present, so an absent one keeps its
        // previous value; a present but non-numeric one becomes 0.
        if (Node.attribute("processlimit"))
            FProcessLimit = IntAttr(Node, "processlimit");
        if (Node.attribute("tournamentlimit"))
            FTournamentLimit = IntAttr(Node, "tournamentlimit");
        if (Node.attribute("tournamenttablelimit"))
            FTournamentTableLimit = IntAttr(Node, "tournamenttablelimit");
        if (Node.attribute("recordhandlimit"))
            FRecordHandLimit = IntAttr(Node, "recordhandlimit");
        if (Node.attribute("webservice"))
            FWebService = Attr(Node, "webservice");
        // An empty or absent webservice falls back to DefaultWebService.
        if (FWebService.isEmpty())
            FWebService = QLatin1String(DefaultWebService);
        Logger.Log(QStringLiteral("SessionModule.Run_Connect: accepted, session %1").arg(FSessionID), 1);

        if (FSessionID <= 0) {
            DisconnectServer();
            return;
        }
        // System files come next. GraphicsUpdateEvent receives their progress and starts
        // synchronising when they are done.
        if (FileManagerModule)
            FileManagerModule->RequestSystemFiles([this](TDownloadSession &Job) { GraphicsUpdateEvent(Job); },
                                                  this);
        return;
    }

    // Result 1001 is the update case: the reply carries the file's address, size, an optional
    // SHA-256 hash and a signature.
    if (result == 1001) {
        const QString url = Attr(Node, "csafileurl");
        const int size = IntAttr(Node, "csafilesize");
        const QString sha256 = Attr(Node, "csafilesha256").trimmed();
        FUpdateSignature = Attr(Node, "csafilesignature").trimmed();
        Logger.Log(QStringLiteral("SessionModule.Run_Connect: Need update from ") + url +
                       QStringLiteral(" with size ") + QString::number(size) + QStringLiteral(" bytes"),
                   2);
        // An update without a signature could never be started: fail before downloading.
        if (url.isEmpty() || size <= 0 || FUpdateSignature.isEmpty()) {
            ShowWarning(UpdateFailedText);
            DisconnectServer();
            return;
        }
        const QString target = FAppPath + QLatin1String(UpdateFileName);
        // The worker reports through ClientUpdateEvent, and setParent makes it a Qt child of this
        // module.
        auto *worker = new THTTPGetFileThread(
            0, [this](THTTPGetFileThread &Worker) { ClientUpdateEvent(Worker); }, size, 0, 0,
            QStringLiteral("exe"), target, QLatin1String(UpdateFileName), url, 0, 0);
        worker->setParent(this);
        // The hash check is requested only when the reply carries a hash; the signature is always
        // checked after the download.
        if (!sha256.isEmpty())
            worker->SetExpectedSha256(sha256);
        return;
    }

    Logger.Log(QStringLiteral("SessionModule.Run_Connect: refused with result %1").arg(result), 1);
    // Any other result is only logged and, when the reply gives a non-empty reason, shown. The
    // connection is not closed here.
    const QString reason = Attr(Node, "reason");
    if (Node.attribute("reason") && !reason.isEmpty())
        ShowWarning(reason);
}

void TSessionModule::ClientUpdateEvent(THTTPGetFileThread &Worker)
{
    Guarded("ClientUpdateEvent", [&] {
        switch (Worker.Status()) {
        case dsStarted:
            FProgress = 0;
            OnClientUpdateProgress();
            break;
        case dsReceiving: {
            const int expected = Worker.URLFileSize();
            // Computed in 64 bits, so received times 100 cannot overflow int: 1,500,000 of
            // 3,000,000 bytes gives 50. A size of 0 shows 0, and the result is clamped to 0..100.
            const qint64 percent = expected > 0 ? qint64(Worker.Received()) * 100 / expected : 0;
            FProgress = double(std::clamp<qint64>(percent, 0, 100));
            OnClientUpdateProgress();
            break;
        }
        case dsFailed:
            OnReady();
            ShowWarning(UpdateFailedText);
            TerminateApplication(false);
            break;
        case dsDone: {
            FProgress = 100;
            OnClientUpdateProgress();
            OnReady();
            const QString path = FAppPath + QLatin1String(UpdateFileName);
            QFile file(path);
            // An unreadable file counts as a failed check below.
            const bool readable = file.open(QIODevice::ReadOnly);
            const QByteArray bytes = readable ? file.readAll() : QByteArray();
            file.close();
            // The public key comes from settings, and the signature is the one saved from the 1001
            // reply.
            const QString key = FSettings->GetString(QLatin1String(TSettingsStore::UpdatePublicKey));
            if (!readable || !cr::UpdateSignature::Verify(bytes, FUpdateSignature, key)) {
                // A file that fails the check must not stay where it could be started by hand.
                Logger.Log(QStringLiteral("SessionModule.ClientUpdateEvent: update signature check failed"),
                           1);
                QFile::remove(path);
                ShowWarning(UpdateFailedText);
                TerminateApplication(false);
                break;
            }
            Logger.Log(QStringLiteral("SessionModule.ClientUpdateEvent: starting the verified update"), 1);
            // Owner read, write and execute are set so the downloaded file can be started.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // The update starts detached, with the application folder as its working directory.
            // The client then terminates with true whether or not the start worked; a failed start
            // is only logged.
            if (!QProcess::startDetached(path, {}, FAppPath))
                Logger.Log(QStringLiteral("SessionModule.ClientUpdateEvent: the update could not be started"),
                           1);
            QThread::yieldCurrentThread();
            TerminateApplication(true);
            break;
        }
        }
    });
}

void TSessionModule::GraphicsUpdateEvent(TDownloadSession &Job)
{
    Guarded("GraphicsUpdateEvent", [&] {
        switch (Job.Status()) {
        case jsNew:
            break;
        case jsRequested:
            FProgress = 0;
            break;
        case jsDownloading:
            FProgress = Job.Percent();
            OnGraphicsUpdateProgress();
            break;
        case jsFailed:
            OnReady();
            // The flag stops repeated failure reports from showing the warning and terminating
            // more than once.
            if (!FGraphicsFailReported) {
                FGraphicsFailReported = true;
                ShowWarning(GraphicsFailedText);
                TerminateApplication(false);
            }
            break;
        case jsDone: {
            // The final 100% is shown only when download progress was shown. A job that finishes
            // with no progress moves straight to synchronising.
            if (FProgress > 0) {
                FProgress = 100;
                OnGraphicsUpdateProgress();
            }
            const TDataList &files = Job.Files();
            // The last file with the table-view content type sets the default movie name; if there
            // is none, the previous name stays.
            for (int i = 0; i < files.ChildCount(); ++i) {
                const TDataList *file = files.GetChild(i);
                if (file->GetInteger(QStringLiteral("contenttypeid")) == TableViewContentType)
                    FDefaultMovieName = file->GetString(QStringLiteral("name"));
            }
            // Counters restart before the synchronisation request, whose replies reach SyncStep.
            FSyncCount = 0;
            FProgress = 0;
            OnSynchronizing();
            Logger.Log(QStringLiteral("SessionModule.GraphicsUpdateEvent: system files ready, synchronising"),
                       1);
            // A missing parser or a failed send drops the connection.
            if (!ParserModule || !ParserModule->Send_Synchronize())
                DisconnectServer();
            break;
        }
        }
    });
}

void TSessionModule::SyncStep()
{
    Guarded("SyncStep", [this] {
        ++FSyncCount;
        Logger.Log(QStringLiteral("SessionModule.SyncStep %1").arg(FSyncCount), 2);
        if (FSyncCount < SyncSteps) {
            // Before the last step, progress is the rounded share done; for example, step 2 of 7
            // gives round(28.57) = 29.
            FProgress = std::round(FSyncCount * 100.0 / SyncSteps);
            if (OnSynchronizing.IsSet()) {
                OnClosePictureMessage();
                OnSynchronizing();
            }
            return;
        }
        // Completion resets the reconnect count, so MaxReconnects limits only consecutive
        // failures.
        FReconnectCount = 0;
        FProgress = 100;
        if (OnSynchronizing.IsSet()) {
            OnClosePictureMessage();
            OnSynchronizing();
        }
        Logger.Log(QStringLiteral("SessionModule: synchronisation complete"), 1);
        // AutoLogin runs only for a reconnect; the state is still ssReconnecting at this point.
        if (FState == ssReconnecting)
            AutoLogin();
        // The state change and its notification happen once. A later completion while working only
        // shows the lobby again.
        if (FState != ssWorking) {
            SetState(ssWorking);
            OnConnectionStateChange(true);
            if (LobbyModule)
                LobbyModule->RefreshDisplay();
        }
        // Without a lobby module, the OnShowLobby event is raised instead.
        if (LobbyModule)
            LobbyModule->ShowLobby();
        else
            OnShowLobby();
        // Counters are cleared so that later counting starts from zero.
        FProgress = 0;
        FSyncCount = 0;
        OnReady();
    });
}

void TSessionModule::OnSocketDisconnected()
{
    Guarded("OnSocketDisconnected", [this] {
        Logger.Log(QStringLiteral("SessionModule.OnSocketDisconnected"), 2);
        FSessionID = 0;
        FSyncCount = 0;
        FProgress = 0;
        if (FState == ssDisconnected) {
            // A second report of the same loss: make sure a retry is pending, count nothing.
            if (!FReconnectTimer.isActive()) {
                FReconnectTimer.setInterval(ReconnectInterval);
                FReconnectTimer.start();
            }
            return;
        }
        // A loss during termination starts no retry.
        if (FState == ssTerminating)
            return;
        const TSessionState oldState = FState;
        SetState(ssDisconnected);
        FReconnectTimer.setInterval(ReconnectInterval);
        // Only a loss from a working connection raises the connection-lost notifications; a
        // failure while connecting goes straight to counting.
        if (oldState == ssWorking) {
            OnConnectionStateChange(false);
            if (LobbyModule)
                LobbyModule->RefreshDisplay();
            // The picture message is shown only when the handler returns true.
            if (OnConnectionLost()) {
                OnShowPictureMessage(1);
            }
        }
        // Each distinct loss counts as one attempt. Reaching MaxReconnects warns that the servers
        // are unreachable and terminates.
        ++FReconnectCount;
        if (FReconnectCount >= MaxReconnects) {
            OnConnectionLost();
            ShowWarning(UnreachableText);
            TerminateApplication(false);
            return;
        }
        // The interval was set above; after ReconnectInterval the timer fires ReconnectTimerTimer.
        FReconnectTimer.start();
    });
}

void TSessionModule::ReconnectTimerTimer()
{
    // Stopped first because the timer repeats; otherwise it would fire again on its own after the
    // next interval.
    FReconnectTimer.stop();
    Reconnect();
}

void TSessionModule::Reconnect()
{
    Guarded("Reconnect", [this] {
        // The state is set before InitConnect, which keeps ssReconnecting rather than switching to
        // ssConnecting.
        SetState(ssReconnecting);
        InitConnect();
    });
}

void TSessionModule::ShowServerMessage(const pugi::xml_node &Node)
{
    const QString text = Attr(Node, "msg");
    // An empty or absent msg shows nothing.
    if (!text.isEmpty())
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Info, text, QStringLiteral("Information..."));
}

void TSessionModule::ShowNetworkStatus()
{
    Guarded("ShowNetworkStatus", [this] {
        QString site = FSettings->GetString(QLatin1String(TSettingsStore::WebSite));
        // All trailing slashes are removed, so "site/" and "site//" both lead to
        // site/networkstatus.html with a single slash.
        while (site.endsWith(QLatin1Char('/')))
            site.chop(1);
        // Nothing opens when OpenUrl is empty.
        if (OpenUrl)
            OpenUrl(QUrl(site + QStringLiteral("/networkstatus.html")));
    });
}
