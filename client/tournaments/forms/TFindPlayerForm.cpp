/*
 * A small fixed-size window takes a player id and hands it to a sender function, by default the
 * user module's FindPlayer. The user module's ShowFindPlayer hook brings the window up. Pressing
 * Find, or Enter in the field, checks the text, sends it and closes the window, while Cancel only
 * closes it. The destructor clears the global FindPlayerForm pointer when that pointer names this
 * window.
 */
#include "tournaments/forms/TFindPlayerForm.h"

#include "account/TUserModule.h"
#include "core/TMessagePresenter.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TFindPlayerForm *FindPlayerForm = nullptr;

TFindPlayerForm::TFindPlayerForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FindPlayerForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(QStringLiteral("CorvalenPoker - Find Player"));
    resize(274, 117);
    TThemeEngineModule::FixWindowSize(this);

    PlayerIDLabel = new QLabel(QStringLiteral("PlayerID:"), this);
    PlayerIDLabel->setObjectName(QStringLiteral("PlayerIDLabel"));
    PlayerIDLabel->setGeometry(14, 22, 70, 24);
    PlayerIDEdit = new QLineEdit(this);
    PlayerIDEdit->setObjectName(QStringLiteral("PlayerIDEdit"));
    PlayerIDEdit->setGeometry(86, 22, 174, 24);
    PlayerIDEdit->setMaxLength(50);
    FindButton = new QPushButton(QStringLiteral("Find"), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    TThemeEngineModule::SetThemeObject(FindButton, QStringLiteral("Button"));
    FindButton->setGeometry(40, 70, 90, 28);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    TThemeEngineModule::SetThemeObject(CancelButton, QStringLiteral("Button"));
    CancelButton->setGeometry(144, 70, 90, 28);

    // Set here so the window works without SetFindSender. The user module is looked up again at
    // each Find, so a module that is gone by then is skipped.
    FSender = [](const QString &Name) {
        if (UserModule)
            UserModule->FindPlayer(Name);
    };
    connect(FindButton, &QPushButton::clicked, this, &TFindPlayerForm::FindButtonClick);
    // Enter in the field takes the same path as the Find button, empty-text check included.
    connect(PlayerIDEdit, &QLineEdit::returnPressed, this, &TFindPlayerForm::FindButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);

    // The hook is bound only if the user module exists when the window is built, so a user module
    // created later never reaches this window.
    if (UserModule)
        FSlots.Bind(UserModule, UserModule->Hooks().ShowFindPlayer, [this] { ShowFindPlayer(); });
}

TFindPlayerForm::~TFindPlayerForm()
{
    if (FindPlayerForm == this)
        FindPlayerForm = nullptr;
}

void TFindPlayerForm::ShowFindPlayer()
{
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
    raise();
    activateWindow();
}

void TFindPlayerForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Each showing starts with an empty field that holds the focus, so an earlier search is not
    // carried over.
    PlayerIDEdit->clear();
    PlayerIDEdit->setFocus();
}

void TFindPlayerForm::FindButtonClick()
{
    // An empty field keeps the window open with a notice. Text of only spaces is not empty here
    // and is sent as it stands.
    if (PlayerIDEdit->text().isEmpty()) {
        TThemeEngineModule::ShowInfoModal(QStringLiteral("Please fill in Player ID"));
        return;
    }
    if (FSender)
        FSender(PlayerIDEdit->text());
    close();
}
