/*
 * Shows a stay-on-top offer of a waiting-list seat with a per-second countdown and three answers.
 * TakePlaceShow sizes the dialog to the offer text and starts the one-second timer. "Let me think
 * about it", the module's accepted notification and a title-bar close hide it and arm a ten-second
 * timer that shows it again. The module's closed notification stops both timers and closes it,
 * with FClosing telling closeEvent not to rearm.
 */
#include "tables/forms/TWaitingListTakePlaceForm.h"

#include "tables/WaitingLists.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

TWaitingListTakePlaceForm *WaitingListTakePlaceForm = nullptr;

namespace {
constexpr int LabelLeft = 80;
constexpr int LabelTop = 10;
constexpr int IconSize = 48;
} // namespace

TWaitingListTakePlaceForm::TWaitingListTakePlaceForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WaitingListTakePlaceForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowTitle(QStringLiteral("A seat is available for you..."));

    TextLabel = new QLabel(this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    TextLabel->setWordWrap(true);
    TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont bold = TextLabel->font();
    bold.setBold(true);
    TextLabel->setFont(bold);
    IconPanel = new QLabel(this);
    IconPanel->setObjectName(QStringLiteral("IconPanel"));
    TThemeEngineModule::SetThemeObject(IconPanel, QStringLiteral("ConfirmMessagePanel"));
    static_cast<QLabel *>(IconPanel)->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(IconSize, IconSize));
    IconPanel->resize(IconSize, IconSize);

    YesButton = new QPushButton(QStringLiteral("I'd like that seat"), this);
    YesButton->setObjectName(QStringLiteral("YesButton"));
    NoButton = new QPushButton(QStringLiteral("Take me off list"), this);
    NoButton->setObjectName(QStringLiteral("NoButton"));
    HideButton = new QPushButton(QStringLiteral("Let me think about it"), this);
    HideButton->setObjectName(QStringLiteral("HideButton"));
    // Three captions side by side in 130 pixels each: a size smaller than the skin's.
    QFont small = YesButton->font();
    // The style sheet repeats the 8 pt size because a style sheet font setting takes precedence
    // over setFont.
    small.setPointSize(8);
    for (QPushButton *b : {YesButton, NoButton, HideButton}) {
        b->setFont(small);
        b->setStyleSheet(QStringLiteral("font-size: 8pt; padding-left: 2px; padding-right: 2px;"));
        TThemeEngineModule::SetThemeObject(b, QStringLiteral("Button"));
        b->setCursor(Qt::PointingHandCursor);
    }
    YesButton->setDefault(true);

    FUpdateTimeTimer.setInterval(1000);
    FShowAgainTimer.setInterval(10000);
    connect(&FUpdateTimeTimer, &QTimer::timeout, this, &TWaitingListTakePlaceForm::UpdateTimeTimerTimer);
    connect(&FShowAgainTimer, &QTimer::timeout, this, &TWaitingListTakePlaceForm::ShowAgainTimerTimer);
    connect(YesButton, &QPushButton::clicked, this, &TWaitingListTakePlaceForm::YesButtonClick);
    connect(NoButton, &QPushButton::clicked, this, &TWaitingListTakePlaceForm::NoButtonClick);
    connect(HideButton, &QPushButton::clicked, this, &TWaitingListTakePlaceForm::HideButtonClick);

    if (WaitingListsModule) {
        FSlots.Bind(WaitingListsModule, WaitingListsModule->OnTakePlaceShow,
                    [this](const QString &Text, int Seconds) { TakePlaceShow(Text, Seconds); });
        FSlots.Bind(WaitingListsModule, WaitingListsModule->OnTakePlaceClosed, [this] { TakePlaceClosed(); });
        FSlots.Bind(WaitingListsModule, WaitingListsModule->OnTakePlaceAccepted,
                    [this] { TakePlaceAccepted(); });
    }
}

TWaitingListTakePlaceForm::~TWaitingListTakePlaceForm()
{
    if (WaitingListTakePlaceForm == this)
        WaitingListTakePlaceForm = nullptr;
}

QString TWaitingListTakePlaceForm::CountdownText(const QString &Text, int Seconds)
{
    return Text + QStringLiteral("\r\nYou have ") + QString::number(Seconds) +
           QStringLiteral(" sec to claim your seat.");
}

// Only FText is measured; the caller adds the countdown line. The result is never less than
// Height.
int TWaitingListTakePlaceForm::MeasureText(int Width, int Height) const
{
    const QFontMetrics metrics(TextLabel->font());
    const QRect r = metrics.boundingRect(QRect(0, 0, Width, Height), Qt::TextWordWrap, FText);
    return std::max(Height, r.height());
}

void TWaitingListTakePlaceForm::TakePlaceShow(const QString &Text, int Seconds)
{
    FText = Text;
    FSeconds = Seconds;
    TextLabel->setText(CountdownText(FText, FSeconds));
    // The label grows wider before it grows taller.
    int height = MeasureText(250, 55);
    // Text needing 90 pixels at width 250 and 75 at width 300 keeps 75, since only more than 80
    // moves on to width 350.
    if (height > 55)
        height = MeasureText(300, 70);
    if (height > 80)
        height = MeasureText(350, 100);
    height = std::max(height, 55);
    // Room for the countdown line below the offer text.
    const int countdown = QFontMetrics(TextLabel->font()).lineSpacing() + 4;
    // The label is 350 wide whichever width was measured; the dialog is 440 wide and labelHeight +
    // 55 high, and the icon is centred on the label's height.
    TextLabel->setGeometry(LabelLeft, LabelTop, 350, height + countdown);
    const int labelHeight = height + countdown;
    setFixedSize(350 + 90, labelHeight + 25 + 30);
    IconPanel->move(10, (labelHeight - IconPanel->height()) / 2 + LabelTop);
    const int top = this->height() - 10 - 25;
    YesButton->setGeometry(10, top, 130, 25);
    NoButton->setGeometry(153, top, 130, 25);
    HideButton->setGeometry(296, top, 130, 25);
    setWindowTitle(QStringLiteral("A seat is available for you..."));
    FUpdateTimeTimer.start();
    // A new offer cancels any pending reshow.
    FShowAgainTimer.stop();
    ShowCentred();
}

void TWaitingListTakePlaceForm::ShowCentred()
{
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
    YesButton->setFocus();
}

void TWaitingListTakePlaceForm::UpdateTimeTimerTimer()
{
    // The count stops at 0 rather than going negative; the timer keeps running and nothing here
    // closes the offer at zero.
    FSeconds = std::max(0, FSeconds - 1);
    TextLabel->setText(CountdownText(FText, FSeconds));
}

// Stopped first, so it fires once per hide.
void TWaitingListTakePlaceForm::ShowAgainTimerTimer()
{
    FShowAgainTimer.stop();
    ShowCentred();
}

// hide() sends no close event, so closeEvent does not run here; the countdown keeps ticking while
// hidden, so the text is current when the dialog returns.
void TWaitingListTakePlaceForm::TakePlaceAccepted()
{
    hide();
    FShowAgainTimer.start();
}

void TWaitingListTakePlaceForm::HideButtonClick()
{
    TakePlaceAccepted();
}

void TWaitingListTakePlaceForm::TakePlaceClosed()
{
    FUpdateTimeTimer.stop();
    FShowAgainTimer.stop();
    // FClosing marks this close as final, so closeEvent neither arms nor touches the reshow timer.
    FClosing = true;
    close();
    FClosing = false;
}

void TWaitingListTakePlaceForm::YesButtonClick()
{
    if (WaitingListsModule)
        WaitingListsModule->AcceptSeat();
}

// Without the module the decline cannot be sent, so the offer is closed locally.
void TWaitingListTakePlaceForm::NoButtonClick()
{
    if (WaitingListsModule)
        WaitingListsModule->DeclineSeat();
    else
        TakePlaceClosed();
}

void TWaitingListTakePlaceForm::closeEvent(QCloseEvent *Event)
{
    // Closed from its title bar while the offer runs: it comes back in ten seconds.
    if (!FClosing) {
        // The reshow is armed only while the countdown runs; after it has stopped, a pending
        // reshow is cancelled.
        if (FUpdateTimeTimer.isActive())
            FShowAgainTimer.start();
        else
            FShowAgainTimer.stop();
    }
    QDialog::closeEvent(Event);
}
