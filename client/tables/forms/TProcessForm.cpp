#include "tables/forms/TProcessForm.h"

#include "core/TLogger.h"
#include "lobby/forms/TThemeEngineModule.h"
#include "tables/TProcessModule.h"
#include "tables/forms/TableHostBridge.h"
#include "tables/forms/TableViewPage.h"
#include "tables/forms/TableViewSandbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <exception>

namespace {

const char BootstrapJS[] = R"JS(
(function () {
  'use strict';
  function start() {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var host = channel.objects.host;
      window.fsCommand = function (command, args) { host.fsCommand(String(command), String(args)); };
      host.strInMsg.connect(function (text) { window.mcComm.strInMsg = text; });
      window.dispatchEvent(new Event('cphostready'));
    });
  }
  if (window.qt && window.qt.webChannelTransport) start();
  else document.addEventListener('DOMContentLoaded', start, { once: true });
})();
)JS";

QRect WorkAreaOf(const QWidget *Window)
{
    const QScreen *screen = Window->screen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 738);
}

} // namespace

TProcessForm::TProcessForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ProcessForm"));
    setWindowTitle(QStringLiteral("Process"));
    TThemeEngineModule::SetWindowStyle(this);
    resize(ViewWidth, ViewHeight);

    // Each table's view runs confined to its own files, in a profile of its own.
    FSandbox = new cr::TableViewSandbox(this);
    FPage = new cr::TableViewPage(FSandbox->Profile(), this);
    cr::TableViewSandbox::Apply(*FPage->settings());

    FBridge = new cr::TableHostBridge(
        [this](const QString &Command, const QString &Args) { ShockwaveFlashFSCommand(Command, Args); },
        this);
    FChannel = new QWebChannel(this);
    FChannel->registerObject(QStringLiteral("host"), FBridge);
    FPage->setWebChannel(FChannel, QWebEngineScript::MainWorld);

    QWebEngineScript bootstrap;
    bootstrap.setName(QStringLiteral("cphost"));
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    bootstrap.setRunsOnSubFrames(false);
    bootstrap.setSourceCode(BootstrapScript());
    FPage->scripts().insert(bootstrap);

    ShockwaveFlash = new QWebEngineView(this);
    ShockwaveFlash->setObjectName(QStringLiteral("ShockwaveFlash"));
    ShockwaveFlash->setPage(FPage);
    ShockwaveFlash->setContextMenuPolicy(Qt::NoContextMenu);

    connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus Status, int Code) {
                Logger.Log(QStringLiteral("TProcessForm: the table view ended (status %1, code %2)")
                               .arg(int(Status))
                               .arg(Code),
                           1, true);
                if (FProcess && ProcessModule && Status != QWebEnginePage::NormalTerminationStatus)
                    ProcessModule->ViewTerminated(*FProcess);
            });
    FormCreate();
}

TProcessForm::~TProcessForm()
{
    // The page goes before its profile.
    FCloseQueryAttached = false;
    ShockwaveFlash->setPage(nullptr);
    delete FPage;
    FPage = nullptr;
}

QString TProcessForm::BootstrapScript()
{
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (library.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(library.readAll());
    else
        Logger.Log(QStringLiteral("TProcessForm: the web channel library is missing"), 1, true);
    return source + QLatin1String(BootstrapJS);
}

void TProcessForm::FormCreate()
{
    ShockwaveFlash->setGeometry(0, 0, ViewWidth, ViewHeight);
    TThemeEngineModule::FixWindowSize(this);
}

void TProcessForm::LoadMovie(TGameProcess &Process, const QString &Path)
{
    FProcess = &Process;
    // Off the screen, shown once and minimised, so the window and its view exist before
    // the page starts.
    move(5000, 5000);
    show();
    hide();
    setWindowState(Qt::WindowMinimized);
    ShockwaveFlash->load(FSandbox->Serve(Path));
}

void TProcessForm::PassMessage(const QString &Text)
{
    if (FBridge)
        emit FBridge->strInMsg(Text);
    else
        Logger.Log(QStringLiteral("TProcessForm.PassMessage: the view's host bridge is gone"), 1, true);
}

void TProcessForm::ShockwaveFlashFSCommand(const QString &Command, const QString &Args)
{
    try {
        if (Command == QLatin1String("SendMsg") && FProcess && ProcessModule)
            ProcessModule->DoCommand(*FProcess, Args);
    } catch (const std::exception &Error) {
        Logger.Log(QStringLiteral("TProcessForm.ShockwaveFlashFSCommand: ") +
                       QString::fromLocal8Bit(Error.what()),
                   1, true);
    } catch (...) {
        Logger.Log(QStringLiteral("TProcessForm.ShockwaveFlashFSCommand: unknown failure"), 1, true);
    }
}

bool TProcessForm::StaysOnTop(const QSize &Window, const QRect &WorkArea)
{
    return !(Window.height() < WorkArea.height() && Window.width() < WorkArea.width());
}

void TProcessForm::ShowTable()
{
    if (ThemeEngineModule)
        ThemeEngineModule->ReleaseStayOnTop();
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    if (!isVisible())
        move(TThemeEngineModule::CenteredPosition(frameGeometry().size(), WorkAreaOf(this)));
    TThemeEngineModule::SetStayOnTop(this, true);
    show();
    raise();
    activateWindow();
    if (!StaysOnTop(frameGeometry().size(), WorkAreaOf(this))) {
        TThemeEngineModule::SetStayOnTop(this, false);
        show();
    }
}

void TProcessForm::SetViewSize(int, int)
{
    // The window keeps its designed size whatever the view reports.
    TThemeEngineModule::FixWindowSize(this);
}

void TProcessForm::DetachCloseQuery()
{
    FCloseQueryAttached = false;
}

void TProcessForm::HideTable()
{
    hide();
}

void TProcessForm::SetCaption(const QString &Caption)
{
    setWindowTitle(Caption);
    update();
}

bool TProcessForm::IsActiveTable() const
{
    return isActiveWindow();
}

void TProcessForm::AskAttention()
{
    // Flashes the task-bar entry (or bounces the dock icon) of a table in the background.
    if (!isActiveWindow())
        QApplication::alert(this);
}

void TProcessForm::closeEvent(QCloseEvent *Event)
{
    if (!FCloseQueryAttached || !FProcess || !ProcessModule) {
        Event->accept();
        return;
    }
    // The window never closes by itself: the view is asked to end the table.
    Event->ignore();
    ProcessModule->TableCloseQuery(*FProcess);
}

void TProcessForm::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    if (Event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        FormActivate();
    else
        FormDeactivate();
}

void TProcessForm::FormActivate()
{
    if (FProcess && ProcessModule)
        ProcessModule->TableActivated(*FProcess, true);
}

void TProcessForm::FormDeactivate()
{
    if (FProcess && ProcessModule)
        ProcessModule->TableActivated(*FProcess, false);
}
