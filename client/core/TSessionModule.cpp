#include "core/TSessionModule.h"

#include "core/AppOptions.h"
#include "core/ApplicationInputFilter.h"
#include "core/Guarded.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSettingsStore.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

TSessionModule *SessionModule = nullptr;

namespace {

// Readable class name of an exception ("std::runtime_error" rather than its mangled form).
QString ClassName(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

} // namespace

TSessionModule::TSessionModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SessionModule"));
    DataModuleCreate();
}

TSessionModule::~TSessionModule()
{
    DataModuleDestroy();
}

void TSessionModule::DataModuleCreate()
{
    FGrant = {};
    FProgress = 0;
    FState = ssIdle;
    FSettings = std::make_unique<TDataList>();
    // Queued: a shutdown decided before the event loop runs (no server address, say)
    // must still end it; a direct exit outside the loop would be forgotten. exit(), not
    // quit(): quit() first asks every window to close, and the lobby answers a close by
    // asking to leave, which would cancel the quit of a shutdown already under way.
    QuitApplication = [] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
    OpenUrl = [](const QUrl &Url) { QDesktopServices::openUrl(Url); };

    FInputFilter = std::make_unique<cr::ApplicationInputFilter>();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        app->installEventFilter(FInputFilter.get());
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                ApplicationEventsActivate();
            else
                ApplicationEventsDeactivate();
        });
        connect(app, &QGuiApplication::focusWindowChanged, this, &TSessionModule::ScreenActiveFormChange);
    }

    FAppPath = cr::AppOptions::DataDir();
    FAppFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    LoadFromRegistry();
}

void TSessionModule::DataModuleDestroy()
{
    SaveToRegistry();
    FState = ssTerminating;
    if (auto *app = QCoreApplication::instance())
        app->removeEventFilter(FInputFilter.get());
    FInputFilter.reset();
    FSettings.reset();
}

void TSessionModule::SetState(TSessionState State)
{
    // Nothing leaves the terminating state.
    if (FState == ssTerminating)
        return;
    FState = State;
}

void TSessionModule::LoadFromRegistry()
{
    TSettingsStore::LoadFromRegistry(*FSettings);
}

bool TSessionModule::SaveToRegistry()
{
    return TSettingsStore::SaveToRegistry(*FSettings);
}

void TSessionModule::Guarded(const char *Operation, const std::function<void()> &Body)
{
    cr::Guarded("SessionModule", Operation, Body);
}

void TSessionModule::StartApplication()
{
    Guarded("StartApplication", [this] {
        Logger.Log(QStringLiteral("SessionModule.StartApplication"), 1);
        OnConnecting();
        // The main log starts afresh each run (this also drops the line above).
        Logger.DeleteMainLog();
        if (StartConnection)
            StartConnection();
    });
}

void TSessionModule::CloseApplication()
{
    Guarded("CloseApplication", [this] {
        Logger.Log(QStringLiteral("SessionModule.CloseApplication"), 2);
        const bool connected = ConnectionOpen && ConnectionOpen();
        const bool loggedIn = UserLoggedIn && UserLoggedIn();
        if (!connected || !loggedIn) {
            TerminateApplication(false);
            return;
        }
        if (cr::MessagePresenter().Present(TMessagePresenter::Kind::Confirm,
                                           QStringLiteral("Are you sure you want to leave CorvalenPoker?"),
                                           QStringLiteral("Question...")))
            TerminateApplication(false);
    });
}

void TSessionModule::TerminateApplication(bool Silent)
{
    Logger.Log(QStringLiteral("SessionModule.TerminateApplication"), 2);
    FState = ssTerminating;
    // Shutdown runs once: a second request (a timer or a loss arriving while the exit
    // window is up) must not log out again or show the exit window twice.
    if (FTerminateStarted)
        return;
    FTerminateStarted = true;
    // Each step on its own: a failing logout must not keep the application running.
    const char *operation = "TerminateApplication";
    Guarded(operation, [this] { LogoutUser(); });
    Guarded(operation, [this] { StopLobbyWork(); });
    Guarded(operation, [this] { HideAllWindows(); });
    if (!Silent)
        Guarded(operation, [this] { OnShowExitWindow(); });
    Guarded(operation, [this] { DisconnectServer(); });
    Guarded(operation, [this] { OnCloseMainWindow(); });
    if (QuitApplication)
        QuitApplication();
}

void TSessionModule::HideAllWindows()
{
    if (OnHideAllWindows())
        return;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        (*it)->hide();
}

void TSessionModule::ShowLobbyIfWorking()
{
    if (FState == ssWorking)
        OnShowLobby();
}

void TSessionModule::ApplicationEventsException(const std::exception &Error)
{
    Logger.Log(QStringLiteral("EXCEPTION (") + ClassName(typeid(Error)) + QStringLiteral("):") +
                   QString::fromLocal8Bit(Error.what()),
               1);
}

void TSessionModule::ApplicationEventsUnknownException()
{
    Logger.Log(QStringLiteral("EXCEPTION (unknown):"), 1);
}

bool TSessionModule::ActiveStayOnTopState() const
{
    return FState >= ssConnecting && FState <= ssReconnecting;
}

void TSessionModule::ApplicationEventsActivate()
{
    if (!ActiveStayOnTopState())
        return;
    OnStayOnTopChange(true);
    if (FState == ssWorking)
        OnApplicationActiveChange(true);
}

void TSessionModule::ApplicationEventsDeactivate()
{
    if (!ActiveStayOnTopState())
        return;
    OnStayOnTopChange(false);
    if (FState == ssWorking)
        OnApplicationActiveChange(false);
}

void TSessionModule::ScreenActiveFormChange()
{
    if (!ActiveStayOnTopState())
        return;
    OnStayOnTopChange(true);
}

void TSessionModule::ShowNetworkStatus()
{
    Guarded("ShowNetworkStatus", [this] {
        QString site = FSettings->GetString(QLatin1String(TSettingsStore::WebSite));
        while (site.endsWith(QLatin1Char('/')))
            site.chop(1);
        if (OpenUrl)
            OpenUrl(QUrl(site + QStringLiteral("/networkstatus.html")));
    });
}
