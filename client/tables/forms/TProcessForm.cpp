/*
 * Runs one table window: a web view whose page comes from a sandbox shared per folder, plus a web
 * channel linking page script and client. LoadMovie records the process, builds the page once with
 * an injected bootstrap and loads the served path. Messages reach the page as the bridge's
 * strInMsg signal. The page's fsCommand comes back through the bridge to ShockwaveFlashFSCommand
 * and the process module, and activation and close events are reported there too.
 */
#include "tables/forms/TProcessForm.h"

#include "core/TLogger.h"
#include "tables/TProcessModule.h"
#include "tables/TableLayout.h"
#include "tables/forms/TableHostBridge.h"
#include "tables/forms/TablePlacer.h"
#include "tables/forms/TableViewPage.h"
#include "tables/forms/TableViewSandbox.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <exception>

namespace {

// Runs at document creation and waits for qt.webChannelTransport, or for DOMContentLoaded if the
// transport is not there yet. It then defines window.fsCommand to forward to the host object,
// copies every strInMsg text into window.mcComm.strInMsg, and fires the cphostready event.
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
    // Without a screen, a fixed rectangle is used as the work area.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 738);
}

} // namespace

TProcessForm::TProcessForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ProcessForm"));
    setWindowTitle(QStringLiteral("Process"));
    TThemeEngineModule::SetWindowStyle(this);
    resize(ViewWidth, ViewHeight);

    // The bridge calls back into ShockwaveFlashFSCommand. It is published as "host", the name the
    // bootstrap looks up in channel.objects.
    FBridge = new cr::TableHostBridge(
        [this](const QString &Command, const QString &Args) { ShockwaveFlashFSCommand(Command, Args); },
        this);
    FChannel = new QWebChannel(this);
    FChannel->registerObject(QStringLiteral("host"), FBridge);

    ShockwaveFlash = new QWebEngineView(this);
    ShockwaveFlash->setObjectName(QStringLiteral("ShockwaveFlash"));
    ShockwaveFlash->setContextMenuPolicy(Qt::NoContextMenu);
    FormCreate();
}

TProcessForm::~TProcessForm()
{
    // The page goes before its profile, which other tables may still share.
    FCloseQueryAttached = false;
    // With FCloseQueryAttached cleared, a close event during teardown is accepted rather than sent
    // to the process module. The page is detached from the view before it is deleted, and only
    // then is this window's share of the sandbox released.
    ShockwaveFlash->setPage(nullptr);
    delete FPage;
    FPage = nullptr;
    FSandbox.reset();
}

void TProcessForm::CreatePage(const QString &Folder)
{
    // The page is built once per window; later calls, even for another folder, keep the first
    // sandbox and page.
    if (FPage)
        return;
    // The tables of one view folder share a confined profile (and so the engine's
    // processes); a table of another folder gets its own.
    FSandbox = cr::TableViewSandbox::SharedFor(Folder);
    FPage = new cr::TableViewPage(FSandbox->Profile(), this);
    cr::TableViewSandbox::Apply(*FPage->settings());
    // The channel must be set in the main world, the same world the bootstrap runs in, or
    // qt.webChannelTransport would not be visible to it.
    FPage->setWebChannel(FChannel, QWebEngineScript::MainWorld);

    QWebEngineScript bootstrap;
    bootstrap.setName(QStringLiteral("cphost"));
    // Injected at document creation, so the bootstrap starts before the page's own scripts.
    // Sub-frames do not get it.
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    bootstrap.setRunsOnSubFrames(false);
    bootstrap.setSourceCode(BootstrapScript());
    FPage->scripts().insert(bootstrap);
    ShockwaveFlash->setPage(FPage);

    connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus Status, int Code) {
                Logger.Log(QStringLiteral("TProcessForm: the table view ended (status %1, code %2)")
                               .arg(int(Status))
                               .arg(Code),
                           1, true);
                // Every end is logged, but only a status other than normal is reported to the
                // process module, and only once a movie has set FProcess.
                if (FProcess && ProcessModule && Status != QWebEnginePage::NormalTerminationStatus)
                    ProcessModule->ViewTerminated(*FProcess);
            });
}

QString TProcessForm::BootstrapScript()
{
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    // If the resource is missing, the failure is logged and only the bootstrap is returned.
    if (library.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(library.readAll());
    else
        Logger.Log(QStringLiteral("TProcessForm: the web channel library is missing"), 1, true);
    return source + QLatin1String(BootstrapJS);
}

void TProcessForm::FormCreate()
{
    // The view fills the window inside a thin band that shows the outline.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OutlineWidth, OutlineWidth, OutlineWidth, OutlineWidth);
    layout->setSpacing(0);
    layout->addWidget(ShockwaveFlash);
    // The filled background is what shows in the OutlineWidth margin around the view; AlertTable
    // sets its first colour.
    setAutoFillBackground(true);
    AlertTable(false, false);
    setMinimumSize(cr::TableLayout::MinimumSize());
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
}

void TProcessForm::LoadMovie(TGameProcess &Process, const QString &Path)
{
    FProcess = &Process;
    CreatePage(QFileInfo(Path).absolutePath());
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
    // FBridge is a QPointer, so it reads null if the page had the bridge deleted; the message is
    // then only logged.
    if (FBridge)
        emit FBridge->strInMsg(Text);
    else
        Logger.Log(QStringLiteral("TProcessForm.PassMessage: the view's host bridge is gone"), 1, true);
}

void TProcessForm::ShockwaveFlashFSCommand(const QString &Command, const QString &Args)
{
    // Exceptions from DoCommand are logged and swallowed, so none leaves this callback from the
    // bridge. Other commands, and any command before a movie is loaded, are ignored.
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
    // True unless the window is strictly smaller in both directions. For example, 800x600 on a
    // 1024x738 area gives false, but a window exactly as wide as the area gives true.
    return !(Window.height() < WorkArea.height() && Window.width() < WorkArea.width());
}

void TProcessForm::ShowTable()
{
    if (ThemeEngineModule)
        ThemeEngineModule->ReleaseStayOnTop();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    // A table shown the first time takes the next free place of its screen's layout.
    QRect place;
    // Only the first showing of a never-placed window asks TablePlacer for a place; later shows
    // keep wherever the window is.
    if (!isVisible() && !FPlaced) {
        FPlaced = true;
        place = cr::TablePlacer::Place(this);
    }
    TThemeEngineModule::SetStayOnTop(this, true);
    show();
    // The frame is known now: the place is the outer rectangle.
    if (place.isValid())
        cr::TablePlacer::SetFrameGeometry(this, place);
    raise();
    activateWindow();
    // A window that fits inside the work area drops the on-top flag. show() is called again in
    // case changing the flag hid the window.
    if (!StaysOnTop(frameGeometry().size(), WorkAreaOf(this))) {
        TThemeEngineModule::SetStayOnTop(this, false);
        show();
    }
}

void TProcessForm::SetViewSize(int, int)
{
    // The view scales itself to the window, whatever size it reports.
}

void TProcessForm::DetachCloseQuery()
{
    // After this, closeEvent accepts a close request instead of routing it to TableCloseQuery.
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

void TProcessForm::AlertTable(bool Due, bool BringToFront)
{
    FOutlined = Due;
    QPalette colours = palette();
    // This palette colour is what the margin shows, so a due table appears outlined.
    colours.setColor(QPalette::Window, Due ? QColor(0xf0, 0xc0, 0x40) : QColor(0x10, 0x1a, 0x14));
    setPalette(colours);
    // Only a due table that is visible is brought to the front; a hidden one only changes colour.
    if (Due && BringToFront && isVisible()) {
        if (windowState() & Qt::WindowMinimized)
            setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
    }
}

void TProcessForm::FocusTable()
{
    if (!isVisible() || (windowState() & Qt::WindowMinimized)) {
        ShowTable();
    } else {
        raise();
        activateWindow();
    }
    // Keyboard focus goes to the view in both branches, so keys reach the page.
    ShockwaveFlash->setFocus(Qt::OtherFocusReason);
}

void TProcessForm::closeEvent(QCloseEvent *Event)
{
    if (!FCloseQueryAttached || !FProcess || !ProcessModule) {
        Event->accept();
        return;
    }
    // The window never closes by itself: the view is asked to end the table.
    Event->ignore();
    // The window stays open; what follows is left to TableCloseQuery.
    ProcessModule->TableCloseQuery(*FProcess);
}

void TProcessForm::changeEvent(QEvent *Event)
{
    // The base class handles the event first. Only activation changes go on to the process module,
    // as true or false.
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
