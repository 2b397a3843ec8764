/*
 * Builds a fixed-size, always-on-top window holding a skin picture and a status line, and reports
 * its closing to a receiver. Bind records the process ID and recorded-hand ID together with the
 * receiver. Unbind drops the receiver. closeEvent calls the receiver with the recorded IDs after
 * the base close handling, on every close while it stays bound.
 */
#include "ui/forms/TTakingForm.h"

#include "ui/forms/SkinPicture.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QCloseEvent>
#include <QLabel>

TTakingForm::TTakingForm(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TakingForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("CorvalenPoker"));
    setFixedSize(350, 100);

    PicturePanel = new cr::SkinPicture(this);
    PicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    TThemeEngineModule::SetThemeObject(PicturePanel, QStringLiteral("CopyOfConfirmMessagePanel"));
    PicturePanel->SetSource(TThemeEngineModule::SkinPicturePath(QStringLiteral("CopyOfConfirmMessagePanel")));
    // The 69×70 picture is centred horizontally at (350-69)/2 = 140, 4 pixels from the top. The
    // 334-wide status line fills the strip below it, from y 74.
    PicturePanel->setGeometry((width() - 69) / 2, 4, 69, 70);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setGeometry(8, 74, width() - 16, 24);

    TThemeEngineModule::CenterOnWorkArea(this);
}

TTakingForm::~TTakingForm() = default;

void TTakingForm::Bind(int ProcessID, int RecordedHandID, Receiver CloseReceiver)
{
    FProcessID = ProcessID;
    FRecordedHandID = RecordedHandID;
    // A later Bind replaces both IDs and the receiver; the previous receiver is not called.
    FReceiver = std::move(CloseReceiver);
}

void TTakingForm::Unbind()
{
    // The IDs are kept, so ProcessID and RecordedHandID still answer after unbinding.
    FReceiver = nullptr;
}

void TTakingForm::SetStatus(const QString &Text)
{
    StatusLabel->setText(Text);
}

void TTakingForm::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Copied first: the receiver may rebind or unbind this window.
    if (Receiver receiver = FReceiver)
        receiver(FProcessID, FRecordedHandID);
}
