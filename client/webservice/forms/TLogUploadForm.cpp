/*
 * Runs one log upload started by the lobby's StartLogUpload hook. The constructor builds a small
 * fixed-size window and binds the hook. StartUpload creates the HTTP post worker and connects its
 * Progress and Finished signals. UploadProgress fills the bar and shows the window at the first
 * report, and UploadFinished hides it and shows the sent or not-sent message. The global
 * LogUploadForm points at the latest instance.
 */
#include "webservice/forms/TLogUploadForm.h"

#include "core/TLogger.h"
#include "lobby/TLobbyModule.h"
#include "ui/forms/TThemeEngineModule.h"
#include "webservice/THTTPPostThread.h"

#include <QLabel>
#include <QProgressBar>

TLogUploadForm *LogUploadForm = nullptr;

TLogUploadForm::TLogUploadForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("LogUploadForm"));
    setWindowTitle(QStringLiteral("CorvalenPoker - Send Log File"));
    resize(300, 84);
    TThemeEngineModule::SetWindowStyle(this);
    TThemeEngineModule::FixWindowSize(this);
    StatusLabel = new QLabel(QStringLiteral("Sending the log file..."), this);
    TThemeEngineModule::SetThemeObject(StatusLabel, QStringLiteral("Label"));
    StatusLabel->setGeometry(12, 12, 276, 20);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(12, 42, 276, 20);
    ProgressBar->setRange(0, 100);
    // Without a lobby module the hook is never bound, so uploads start only through direct
    // StartUpload calls.
    if (LobbyModule)
        FSlots.Bind(LobbyModule, LobbyModule->Hooks().StartLogUpload,
                    [this](const QString &Host, const QString &Folder, const QString &Name, int Size,
                           const QString &Base64, const QString &IsArchive) {
                        StartUpload(Host, Folder, Name, Size, Base64, IsArchive);
                    });
    LogUploadForm = this;
}

TLogUploadForm::~TLogUploadForm()
{
    // Cleared only while it still points here, so a window constructed later keeps its
    // registration.
    if (LogUploadForm == this)
        LogUploadForm = nullptr;
}

void TLogUploadForm::StartUpload(const QString &Host, const QString &Folder, const QString &Name, int Size,
                                 const QString &Base64, const QString &IsArchive)
{
    // The worker reports through its signals only (no result callback); it ends with this window.
    auto *worker = new THTTPPostThread(this, IsArchive, false, 0, Folder, Host, Name, Size, Size, Base64);
    connect(worker, &THTTPPostThread::Progress, this, &TLogUploadForm::UploadProgress);
    connect(worker, &THTTPPostThread::Finished, this, [this](bool Success) {
        Logger.Log(QStringLiteral("LobbyModule.SendLogFile: ") +
                       (Success ? QStringLiteral("log file sent") : QStringLiteral("log upload failed")),
                   2);
        UploadFinished(Success);
    });
}

void TLogUploadForm::UploadProgress(qint64 Sent, qint64 Total)
{
    // Percent of bytes sent: 512 of 2048 gives 25. A zero total keeps the bar at 0 instead of
    // dividing by zero.
    ProgressBar->setValue(Total > 0 ? static_cast<int>(Sent * 100 / Total) : 0);
    // The window stays hidden until the first progress report, then opens centred on the work
    // area.
    if (!isVisible()) {
        TThemeEngineModule::CenterOnWorkArea(this);
        show();
    }
}

void TLogUploadForm::UploadFinished(bool Success)
{
    hide();
    TThemeEngineModule::ShowInfo(QLatin1String(Success ? Sent : NotSent));
}
