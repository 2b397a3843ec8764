#include "webservice/forms/TLogUploadForm.h"

#include "lobby/TLobbyModule.h"
#include "lobby/forms/TThemeEngineModule.h"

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
    if (LobbyModule) {
        FSlots.Bind(LobbyModule, LobbyModule->OnLogUploadProgress,
                    [this](qint64 Sent, qint64 Total) { UploadProgress(Sent, Total); });
        FSlots.Bind(LobbyModule, LobbyModule->OnLogUploadFinished,
                    [this](bool Success) { UploadFinished(Success); });
    }
    LogUploadForm = this;
}

TLogUploadForm::~TLogUploadForm()
{
    if (LogUploadForm == this)
        LogUploadForm = nullptr;
}

void TLogUploadForm::UploadProgress(qint64 Sent, qint64 Total)
{
    ProgressBar->setValue(Total > 0 ? static_cast<int>(Sent * 100 / Total) : 0);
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
