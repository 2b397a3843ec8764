/*
 * Runs the client's connection lifecycle against the game server. InitConnect picks host, port and
 * transport from the settings and connects, and OnSocketConnected sends the handshake. Run_Connect
 * either stores the granted session and starts the system-file job, downloads, verifies and
 * launches a client update, or reports a refusal. When the system files are done,
 * GraphicsUpdateEvent requests synchronisation, and each counted reply advances SyncStep until the
 * session turns working. A lost connection restarts InitConnect through the reconnect timer until
 * MaxReconnects losses pass without a completed synchronisation; the free callbacks reach this
 * object through the global SessionProtocol.
 */
#include "net/TSessionProtocol.h"

#include "core/ChildCommands.h"
#include "core/Guarded.h"
#include "core/ResultText.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMachineIdentity.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "files/TDownloadSession.h"
#include "files/TFileManagerModule.h"
#include "files/THTTPGetFileThread.h"
#include "files/UpdateSignature.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"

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

// A missing attribute yields pugixml's empty value, so this returns an empty string rather than
// failing.
QString Attr(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).value());
}

// A decimal attribute; 0 when missing or not a number.
int IntAttr(const pugi::xml_node &Node, const char *Name)
{
    bool ok = false;
    // The text is trimmed before parsing, so a padded value still converts, while "abc" or an
    // empty attribute falls to 0.
    const int value = Attr(Node, Name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// One entry of a comma-separated list: the only one, or one chosen at random.
QString ChooseEntry(const QString &List)
{
    // An empty list splits into one empty entry, so the caller gets an empty string and decides
    // what that means.
    const QStringList entries = List.split(QLatin1Char(','));
    if (entries.size() == 1)
        return entries.front().trimmed();
    // bounded(n) gives 0..n-1, so for "a,b,c" the index is 0, 1 or 2; the clamp only keeps that
    // range explicit.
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
    // With no session module there is no synchronisation to count.
    return SessionModule &&
           (SessionModule->State() == ssConnecting || SessionModule->State() == ssReconnecting);
}

void CountStep()
{
    // The free callbacks reach the protocol through the global, which is null before construction
    // and after destruction.
    if (Synchronizing() && SessionProtocol)
        SessionProtocol->SyncStep();
}

// Stand-in for the cashier's handling of the two synchronisation replies it owns:
// counts each accepted one. The cashier module registers the same route when it is
// created and takes them over.
void CashierSyncStandIn(const pugi::xml_node &Node)
{
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        const std::string_view name = child.name();
        if ((name == "apgetcountries" || name == "apgetstates") && cr::ReplyResultCode(child) == 0)
            CountStep();
    }
}

// Throws std::logic_error when the session module does not exist yet, so the protocol must be
// created after it.
TSessionModule &TheSession()
{
    if (!SessionModule)
        throw std::logic_error("the session protocol needs the session module");
    return *SessionModule;
}

} // namespace

// Set by the constructor and cleared by the destructor only while it still points at that object.
TSessionProtocol *SessionProtocol = nullptr;

// FSession is a reference, so the session module must outlive this object.
TSessionProtocol::TSessionProtocol(QObject *parent) : QObject(parent), FSession(TheSession())
{
    setObjectName(QStringLiteral("SessionProtocol"));
    // Published before Attach so that callbacks installed there, such as CountStep, can already
    // find the object.
    SessionProtocol = this;
    // The timer repeats, but ReconnectTimerTimer stops it on each timeout, so each start yields
    // exactly one attempt.
    FReconnectTimer.setSingleShot(false);
    connect(&FReconnectTimer, &QTimer::timeout, this, &TSessionProtocol::ReconnectTimerTimer);
    Attach();
}

TSessionProtocol::~TSessionProtocol()
{
    Detach();
    if (SessionProtocol == this)
        SessionProtocol = nullptr;
}

void TSessionProtocol::Attach()
{
    // The socket and the parser read the session's settings through this pointer; they do not get
    // their own copy.
    TDataList *settings = &FSession.Settings();
    if (TCPSocketModule) {
        TCPSocketModule->SetSettings(settings);
        TCPSocketModule->SetOnConnected(this, [this] { OnSocketConnected(); });
        TCPSocketModule->SetOnDisconnected(this, [this] { OnSocketDisconnected(); });
    }
    if (ParserModule) {
        ParserModule->SetSettings(settings);
        ParserModule->RegisterRoute("session", [this](const pugi::xml_node &Node) { RunCommand(Node); });
        ParserModule->RegisterRoute("conversions",
                                    [](const pugi::xml_node &Node) { Conversions.RunCommand(Node); });
        ParserModule->RegisterRoute("cashier", &CashierSyncStandIn);
    }
    if (FileManagerModule) {
        // Each request returns false when the parser module is gone, so the file manager sees a
        // failed send instead of a crash.
        FileManagerModule->SetRequests(
            {[] { return ParserModule && ParserModule->Send_GetSystemFiles(); },
             [](int ProcessID) { return ParserModule && ParserModule->Send_GetProcessFiles(ProcessID); },
             [](int UserID) { return ParserModule && ParserModule->Send_GetPlayerLogo(UserID); }});
        if (ParserModule)
            ParserModule->RegisterRoute(
                "filemanager", [](const pugi::xml_node &Node) { FileManagerModule->RunCommand(Node); });
    }
    // Conversion replies are counted through CountStep, so they only count while connecting or
    // reconnecting.
    Conversions.OnSyncStep.Set(this, &CountStep);
    // The session's own SyncStep hook calls straight in, without the Synchronizing check that
    // CountStep applies.
    FSession.SyncStep.Set(this, [this] { SyncStep(); });
    // Reports a closed connection when there is no socket module at all.
    FSession.ConnectionOpen = [] { return TCPSocketModule && TCPSocketModule->Connected(); };
    FSession.DisconnectServer.Set(this, [] {
        if (TCPSocketModule)
            TCPSocketModule->Disconnect();
    });
    FSession.StartConnection = [this] { InitConnect(); };
}

void TSessionProtocol::Detach()
{
    // Undoes the socket hooks, the "session" and "filemanager" routes and the two plain function
    // members of the session.
    if (TCPSocketModule) {
        TCPSocketModule->SetOnConnected(nullptr, nullptr);
        TCPSocketModule->SetOnDisconnected(nullptr, nullptr);
    }
    if (ParserModule) {
        ParserModule->UnregisterRoute("session");
        ParserModule->UnregisterRoute("filemanager");
    }
    // The global is checked instead of FSession because the session module may already be
    // destroyed here.
    if (!SessionModule)
        return;
    SessionModule->ConnectionOpen = nullptr;
    SessionModule->StartConnection = nullptr;
}

void TSessionProtocol::Guarded(const char *Operation, const std::function<void()> &Body)
{
    cr::Guarded("SessionModule", Operation, Body);
}

void TSessionProtocol::InitConnect()
{
    Guarded("InitConnect", [this] {
        Logger.Log(QStringLiteral("SessionModule.InitConnect"), 1);
        // A reconnect keeps ssReconnecting, which SyncStep later uses to log the user back in.
        if (FSession.State() != ssReconnecting)
            FSession.SetState(ssConnecting);
        // The old grant's session ID is cleared so nothing uses it while the new handshake runs.
        FSession.Grant().SessionID = 0;
        FSyncCount = 0;
        FSession.SetProgress(0);
        if (!TCPSocketModule) {
            FSession.TerminateApplication(false);
            return;
        }

        // "1" selects SSL, "2" Blowfish, and anything else, including empty or non-numeric text
        // (toInt gives 0), selects plain.
        const int ssl = FSession.Settings().GetString(QStringLiteral("ssl")).trimmed().toInt();
        TCPSocketModule->SetMode(ssl == 1 ? tmSSL : ssl == 2 ? tmBlowfish : tmPlain);

        QString hosts = FSession.Settings().GetString(QStringLiteral("host"));
        if (hosts.isEmpty())
            hosts = FSession.Settings().GetString(QLatin1String(TSettingsStore::DefaultHost));
        TCPSocketModule->SetHost(ChooseEntry(hosts));

        QString ports = FSession.Settings().GetString(QStringLiteral("port"));
        if (ports.isEmpty())
            ports = FSession.Settings().GetString(QLatin1String(TSettingsStore::DefaultPort));
        // The last fallback when neither the port key nor the default port key holds anything.
        if (ports.isEmpty())
            ports = QStringLiteral("4000");
        bool ok = false;
        // For "4000,4001" one port is chosen at random; "70000" or "x" becomes 0, which ends the
        // application below.
        const uint port = ChooseEntry(ports).toUInt(&ok);
        TCPSocketModule->SetPort(ok && port <= 65535 ? quint16(port) : 0);

        // Both a host and a non-zero port are required; otherwise there is nothing to connect to
        // and the client terminates.
        if (!TCPSocketModule->Host().isEmpty() && TCPSocketModule->Port() != 0)
            TCPSocketModule->Connect();
        else
            FSession.TerminateApplication(false);
    });
}

void TSessionProtocol::OnSocketConnected()
{
    Guarded("OnSocketConnected", [] {
        // There is no separate task-bar window to hide here: the windows carry their own.
        QString host;
        QString ip;
        // The local host name and IP, together with the adapter addresses, form the handshake; the
        // reply comes back as session/connect.
        TMachineIdentity::GetLocalHostAndIP(host, ip);
        if (ParserModule)
            ParserModule->Send_Connect(TMachineIdentity::GetAdapterAddresses(), ip, host);
    });
}

void TSessionProtocol::RunCommand(const pugi::xml_node &Node)
{
    using Handler = void (TSessionProtocol::*)(const pugi::xml_node &);
    static constexpr std::array<std::pair<std::string_view, Handler>, 2> Handlers{{
        {"connect", &TSessionProtocol::Run_Connect},
        {"message", &TSessionProtocol::ShowServerMessage},
    }};
    // Child elements of the "session" node are dispatched by exact name to the two handlers in the
    // table.
    cr::RunChildCommands(*this, Node, Handlers, "SessionModule", cr::NameMatch::Exact);
}

void TSessionProtocol::Run_Connect(const pugi::xml_node &Node)
{
    // Cleared first so that an update or refusal reply leaves no session ID behind.
    FSession.Grant().SessionID = 0;
    // 0 means accepted, 1001 means an update is required, and any other code is a refusal.
    const int result = cr::ReplyResultCode(Node);
    if (result == 0) {
        FSession.Grant().SessionID = IntAttr(Node, "sessionid");
        if (Node.attribute("magicword") && TCPSocketModule)
            TCPSocketModule->SetKeyFromMagicWord(Attr(Node, "magicword"));
        // Each limit is overwritten only when its attribute is present; otherwise the previous
        // grant's value stays.
        if (Node.attribute("processlimit"))
            FSession.Grant().ProcessLimit = IntAttr(Node, "processlimit");
        if (Node.attribute("tournamentlimit"))
            FSession.Grant().TournamentLimit = IntAttr(Node, "tournamentlimit");
        if (Node.attribute("tournamenttablelimit"))
            FSession.Grant().TournamentTableLimit = IntAttr(Node, "tournamenttablelimit");
        if (Node.attribute("recordhandlimit"))
            FSession.Grant().RecordHandLimit = IntAttr(Node, "recordhandlimit");
        if (Node.attribute("webservice"))
            FSession.Grant().WebService = Attr(Node, "webservice");
        if (FSession.Grant().WebService.isEmpty())
            FSession.Grant().WebService = QLatin1String(TSessionModule::DefaultWebService);
        Logger.Log(
            QStringLiteral("SessionModule.Run_Connect: accepted, session %1").arg(FSession.SessionID()), 1);

        // A missing or unparsable session ID arrives as 0 through IntAttr and drops the connection
        // instead of continuing.
        if (FSession.SessionID() <= 0) {
            FSession.DisconnectServer();
            return;
        }
        // The job's progress reports go to GraphicsUpdateEvent, with this object as the callback's
        // context.
        if (FileManagerModule)
            FileManagerModule->RequestSystemFiles([this](TDownloadSession &Job) { GraphicsUpdateEvent(Job); },
                                                  this);
        return;
    }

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
            FSession.DisconnectServer();
            return;
        }
        // The same path is rebuilt in ClientUpdateEvent to read, verify and launch the downloaded
        // file.
        const QString target = FSession.AppPath() + QLatin1String(UpdateFileName);
        // The worker is parented to this object, so it is deleted with the protocol; its status
        // changes arrive in ClientUpdateEvent.
        auto *worker = new THTTPGetFileThread(
            0, [this](THTTPGetFileThread &Worker) { ClientUpdateEvent(Worker); }, size, 0, 0,
            QStringLiteral("exe"), target, QLatin1String(UpdateFileName), url, 0, 0);
        worker->setParent(this);
        // The SHA-256 digest is optional; the signature check after download is required
        // regardless.
        if (!sha256.isEmpty())
            worker->SetExpectedSha256(sha256);
        return;
    }

    Logger.Log(QStringLiteral("SessionModule.Run_Connect: refused with result %1").arg(result), 1);
    const QString reason = Attr(Node, "reason");
    // A refusal only shows the server's reason when one is given; the connection is not dropped
    // here.
    if (Node.attribute("reason") && !reason.isEmpty())
        ShowWarning(reason);
}

void TSessionProtocol::ClientUpdateEvent(THTTPGetFileThread &Worker)
{
    Guarded("ClientUpdateEvent", [&] {
        switch (Worker.Status()) {
        case dsStarted:
            FSession.SetProgress(0);
            FSession.OnClientUpdateProgress();
            break;
        case dsReceiving: {
            const int expected = Worker.URLFileSize();
            // Received() is widened before multiplying so large files cannot overflow; for
            // 2,500,000 of 10,000,000 bytes this gives 25. The clamp keeps a size mismatch within
            // 0..100.
            const qint64 percent = expected > 0 ? qint64(Worker.Received()) * 100 / expected : 0;
            FSession.SetProgress(double(std::clamp<qint64>(percent, 0, 100)));
            FSession.OnClientUpdateProgress();
            break;
        }
        case dsFailed:
            FSession.OnReady();
            ShowWarning(UpdateFailedText);
            FSession.TerminateApplication(false);
            break;
        case dsDone: {
            FSession.SetProgress(100);
            FSession.OnClientUpdateProgress();
            FSession.OnReady();
            const QString path = FSession.AppPath() + QLatin1String(UpdateFileName);
            QFile file(path);
            const bool readable = file.open(QIODevice::ReadOnly);
            // An unreadable file gives empty bytes and is treated as a failed check.
            const QByteArray bytes = readable ? file.readAll() : QByteArray();
            file.close();
            // The public key comes from the settings, and the signature comes from the connect
            // reply that started this download.
            const QString key = FSession.Settings().GetString(QLatin1String(TSettingsStore::UpdatePublicKey));
            if (!readable || !cr::UpdateSignature::Verify(bytes, FUpdateSignature, key)) {
                // A file that fails the check must not stay where it could be started by hand.
                Logger.Log(QStringLiteral("SessionModule.ClientUpdateEvent: update signature check failed"),
                           1);
                QFile::remove(path);
                ShowWarning(UpdateFailedText);
                FSession.TerminateApplication(false);
                break;
            }
            Logger.Log(QStringLiteral("SessionModule.ClientUpdateEvent: starting the verified update"), 1);
            // Owner read, write and execute are set so the downloaded file can be launched.
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            // Runs from the application folder; a failed start is only logged, and the client
            // exits all the same.
            if (!QProcess::startDetached(path, {}, FSession.AppPath()))
                Logger.Log(QStringLiteral("SessionModule.ClientUpdateEvent: the update could not be started"),
                           1);
            QThread::yieldCurrentThread();
            FSession.TerminateApplication(true);
            break;
        }
        }
    });
}

void TSessionProtocol::GraphicsUpdateEvent(TDownloadSession &Job)
{
    Guarded("GraphicsUpdateEvent", [&] {
        switch (Job.Status()) {
        case jsNew:
            break;
        case jsRequested:
            FSession.SetProgress(0);
            break;
        case jsDownloading:
            FSession.SetProgress(Job.Percent());
            FSession.OnGraphicsUpdateProgress();
            break;
        case jsFailed:
            FSession.OnReady();
            // Only the first failure over this object's lifetime warns and terminates; the flag is
            // never reset.
            if (!FGraphicsFailReported) {
                FGraphicsFailReported = true;
                ShowWarning(GraphicsFailedText);
                FSession.TerminateApplication(false);
            }
            break;
        case jsDone: {
            // The bar is completed only if download progress was shown; when nothing needed
            // downloading, progress stays 0.
            if (FSession.Progress() > 0) {
                FSession.SetProgress(100);
                FSession.OnGraphicsUpdateProgress();
            }
            const TDataList &files = Job.Files();
            // The name of the last file with the table-view content type becomes the default movie
            // name.
            for (int i = 0; i < files.ChildCount(); ++i) {
                const TDataList *file = files.GetChild(i);
                if (file->GetInteger(QStringLiteral("contenttypeid")) == TableViewContentType)
                    FSession.Grant().DefaultMovieName = file->GetString(QStringLiteral("name"));
            }
            // The counter restarts before the request so that SyncStep counts this
            // synchronisation's replies from zero.
            FSyncCount = 0;
            FSession.SetProgress(0);
            FSession.OnSynchronizing();
            Logger.Log(QStringLiteral("SessionModule.GraphicsUpdateEvent: system files ready, synchronising"),
                       1);
            // No parser or a failed send drops the connection instead of waiting for replies that
            // will never come.
            if (!ParserModule || !ParserModule->Send_Synchronize())
                FSession.DisconnectServer();
            break;
        }
        }
    });
}

void TSessionProtocol::SyncStep()
{
    Guarded("SyncStep", [this] {
        ++FSyncCount;
        Logger.Log(QStringLiteral("SessionModule.SyncStep %1").arg(FSyncCount), 2);
        // With six steps, step 1 shows round(16.67) = 17, step 3 shows 50 and step 5 shows 83;
        // step 6 takes the completion path.
        if (FSyncCount < SyncSteps) {
            FSession.SetProgress(std::round(FSyncCount * 100.0 / SyncSteps));
            if (FSession.OnSynchronizing.IsSet()) {
                FSession.OnClosePictureMessage();
                FSession.OnSynchronizing();
            }
            return;
        }
        // Only a completed synchronisation resets the loss counter, so MaxReconnects counts losses
        // in a row.
        FReconnectCount = 0;
        FSession.SetProgress(100);
        if (FSession.OnSynchronizing.IsSet()) {
            FSession.OnClosePictureMessage();
            FSession.OnSynchronizing();
        }
        Logger.Log(QStringLiteral("SessionModule: synchronisation complete"), 1);
        // The user is logged back in while the state still shows a reconnect, before it turns
        // working.
        if (FSession.State() == ssReconnecting)
            FSession.AutoLogin();
        // The state-change notice and the lobby refresh happen only on the transition into
        // working, not on a repeat.
        if (FSession.State() != ssWorking) {
            FSession.SetState(ssWorking);
            FSession.OnConnectionStateChange(true);
            FSession.RefreshLobby();
        }
        // When StartLobby returns false, the lobby is shown through OnShowLobby instead.
        if (!FSession.StartLobby())
            FSession.OnShowLobby();
        FSession.SetProgress(0);
        FSyncCount = 0;
        FSession.OnReady();
    });
}

void TSessionProtocol::OnSocketDisconnected()
{
    Guarded("OnSocketDisconnected", [this] {
        Logger.Log(QStringLiteral("SessionModule.OnSocketDisconnected"), 2);
        FSession.Grant().SessionID = 0;
        FSyncCount = 0;
        FSession.SetProgress(0);
        if (FSession.State() == ssDisconnected) {
            // A second report of the same loss: make sure a retry is pending, count nothing.
            if (!FReconnectTimer.isActive()) {
                FReconnectTimer.setInterval(ReconnectInterval);
                FReconnectTimer.start();
            }
            return;
        }
        // While terminating, no reconnect is scheduled and no loss is counted.
        if (FSession.State() == ssTerminating)
            return;
        const TSessionState oldState = FSession.State();
        FSession.SetState(ssDisconnected);
        FReconnectTimer.setInterval(ReconnectInterval);
        // Only a session that was working tells the UI that the connection was lost; the picture
        // message appears when OnConnectionLost returns true.
        if (oldState == ssWorking) {
            FSession.OnConnectionStateChange(false);
            FSession.RefreshLobby();
            if (FSession.OnConnectionLost()) {
                FSession.OnShowPictureMessage(1);
            }
        }
        ++FReconnectCount;
        // The 20th loss in a row without a completed synchronisation shows the unreachable warning
        // and ends the client.
        if (FReconnectCount >= MaxReconnects) {
            FSession.OnConnectionLost();
            ShowWarning(UnreachableText);
            FSession.TerminateApplication(false);
            return;
        }
        FReconnectTimer.start();
    });
}

void TSessionProtocol::ReconnectTimerTimer()
{
    // Stopped first because the timer repeats; otherwise it would fire again every 500 ms while
    // the attempt runs.
    FReconnectTimer.stop();
    Reconnect();
}

void TSessionProtocol::Reconnect()
{
    Guarded("Reconnect", [this] {
        // Setting ssReconnecting before InitConnect keeps that state through the attempt, so
        // SyncStep logs the user back in.
        FSession.SetState(ssReconnecting);
        InitConnect();
    });
}

void TSessionProtocol::ShowServerMessage(const pugi::xml_node &Node)
{
    // A message with an empty or missing text is ignored.
    const QString text = Attr(Node, "msg");
    if (!text.isEmpty())
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Info, text, QStringLiteral("Information..."));
}
