/*
 * The lobby's main window. It builds a fixed-size client area holding a backdrop, counter labels,
 * a column header over the hand-drawn process list, the process info panel and the action buttons,
 * then wires them to the lobby module. The module drives the window through bound slots for start
 * and stop of work, summary, categories, processes, process info and player changes; the window
 * answers with calls back into the module such as going to a table, running commands and switching
 * fast update. Fast update follows activation, showing, hiding and the application state. Closing
 * is refused and handed to the session until StopWork marks the window closable.
 */
#include "lobby/forms/TLobbyForm.h"

#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/LobbyBackdrop.h"
#include "lobby/forms/ProcessInfoPanel.h"
#include "lobby/forms/ProcessListView.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardItemModel>

TLobbyForm *LobbyForm = nullptr;

namespace {

// Tahoma comes first, then a condensed face, then the generic sans family; size is in pixels so
// the counters fit their fixed rectangles.
QFont LabelFont(int PixelSize, bool Bold)
{
    // Where Tahoma is missing a condensed face keeps the counters inside their places.
    QFont font;
    font.setFamilies(
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Sans Serif")});
    font.setPixelSize(PixelSize);
    font.setBold(Bold);
    return font;
}

// Plain text, so counter and player texts are never read as rich text; the transparent background
// lets the backdrop show through at a fixed place.
QLabel *CreateLabel(QWidget *Parent, const QString &Name, const QRect &Place, const QFont &Font,
                    const QString &Colour)
{
    auto *label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setGeometry(Place);
    label->setFont(Font);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(Colour));
    return label;
}

// Returns the session's settings, or a static empty list when no session exists, so callers always
// get a reference to read flags from.
TDataList &Settings()
{
    static TDataList none;
    return SessionModule ? SessionModule->Settings() : none;
}

} // namespace

TLobbyForm::TLobbyForm(QWidget *Parent) : QMainWindow(Parent)
{
    // All construction lives in FormCreate, paired with FormDestroy in the destructor.
    FormCreate();
}

TLobbyForm::~TLobbyForm()
{
    FormDestroy();
}

void TLobbyForm::FormCreate()
{
    setObjectName(QStringLiteral("LobbyForm"));
    setWindowTitle(QStringLiteral("CorvalenPoker - Lobby"));
    TThemeEngineModule::SetWindowStyle(this);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("LobbyClient"));
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    // Controls come before buttons, and both before the menus; adjustSize then sizes the window
    // around the fixed client and the menu bar before the size is frozen.
    CreateControls(client);
    CreateButtons(client);
    CreateMenus();
    adjustSize();
    TThemeEngineModule::FixWindowSize(this);
    // The size is fixed, so the maximize button is removed.
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    FMenuPopupTimer.setInterval(MenuPopupInterval);
    // Single-shot: each start runs MenuPopupTimerTimer once after MenuPopupInterval, and starting
    // it again before then delays that run.
    FMenuPopupTimer.setSingleShot(true);
    connect(&FMenuPopupTimer, &QTimer::timeout, this, &TLobbyForm::MenuPopupTimerTimer);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &TLobbyForm::ApplicationStateChanged);

    // Bindings are made only if the module exists when the window is built; OnCommandExecuted
    // calls the timer's handler at once instead of waiting for the timer.
    if (LobbyModule) {
        FSlots.Bind(LobbyModule, LobbyModule->OnStartWork, [this] { StartWork(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnStopWork, [this] { StopWork(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnShowLobby, [this] { ShowLobbyWindow(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnMinimizeLobby, [this] { showMinimized(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnSummaryChanged, [this] { UpdateSummary(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnCategoriesChanged, [this] { BuildSubCategoryButtons(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnProcessesChanged, [this] { UpdateProcessList(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnProcessInfoChanged, [this] { DrawProcessInfo(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnOptionsChanged, [] {});
        FSlots.Bind(LobbyModule, LobbyModule->OnCommandExecuted, [this] { MenuPopupTimerTimer(); });
        FSlots.Bind(LobbyModule, LobbyModule->OnPlayerChanged, [this] { UpdatePlayerLine(); });
    }
    if (SessionModule)
        FSlots.Bind(SessionModule, SessionModule->OnShowLobby, [this] { ShowLobbyWindow(); });
    // This window owns theme notices until FormDestroy hands ownership back.
    if (ThemeEngineModule)
        ThemeEngineModule->SetNoticeOwner(this);
}

void TLobbyForm::FormDestroy()
{
    // The slots bound in FormCreate are cleared by FSlots.
    if (ThemeEngineModule)
        ThemeEngineModule->SetNoticeOwner(nullptr);
}

void TLobbyForm::CreateControls(QWidget *Client)
{
    // Created first, so every later child of the client is stacked above the backdrop.
    FBackdrop = new cr::LobbyBackdrop(Client);
    FBackdrop->setGeometry(0, 0, ClientWidth, ClientHeight);

    FTotalPlayersLabel = CreateLabel(Client, QStringLiteral("TotalPlayersLabel"), QRect(15, 61, 117, 20),
                                     LabelFont(13, false), QStringLiteral("#ffffff"));
    FTotalTablesLabel = CreateLabel(Client, QStringLiteral("TotalTablesLabel"), QRect(132, 61, 125, 20),
                                    LabelFont(13, false), QStringLiteral("#ffffff"));
    FServerTimeLabel = CreateLabel(Client, QStringLiteral("ServerTimeLabel"), QRect(21, 478, 300, 20),
                                   LabelFont(13, true), QStringLiteral("#f3d98b"));
    FPlayerLabel = CreateLabel(Client, QStringLiteral("PlayerLabel"), QRect(270, 61, 490, 20),
                               LabelFont(13, true), QStringLiteral("#f3d98b"));
    FPlayerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FSubCategoryPlayersLabel =
        CreateLabel(Client, QStringLiteral("SubCategoryPlayersLabel"), QRect(210, 484, 38, 16),
                    LabelFont(11, false), QStringLiteral("#ffffff"));
    FSubCategoryTableLabel =
        CreateLabel(Client, QStringLiteral("SubCategoryTableLabel"), QRect(248, 484, 120, 16),
                    LabelFont(11, false), QStringLiteral("#ffffff"));
    // Hidden, though UpdateSummary still keeps their texts current.
    FSubCategoryPlayersLabel->hide();
    FSubCategoryTableLabel->hide();

    FSubCategoryPanel = new QWidget(Client);
    FSubCategoryPanel->setObjectName(QStringLiteral("SubCategoryPanel"));
    // A plain QWidget paints a style sheet background only with this attribute.
    FSubCategoryPanel->setAttribute(Qt::WA_StyledBackground);
    FSubCategoryPanel->setGeometry(16, 100, 513, 54);
    TThemeEngineModule::SetThemeObject(FSubCategoryPanel, QStringLiteral("SubCategoryBackGround"));

    // Legacy game-kind and tournament-kind buttons: kept for their states and captions,
    // never shown (the first row lies under the column header).
    const QStringList kinds{QStringLiteral("Fixed Limit"), QStringLiteral("No Limit/Pot Limit"),
                            QStringLiteral("Play money"), QStringLiteral("Loyalty Points")};
    const QStringList kindNames{QStringLiteral("FixedLimitButton"), QStringLiteral("NoLimitButton"),
                                QStringLiteral("PlayMoneyButton"), QStringLiteral("LoyalityPokerButton")};
    std::vector<QPushButton *> kindButtons;
    for (int i = 0; i < kinds.size(); ++i) {
        auto *button = CreateSkinnedButton(Client, kindNames[i], kinds[i], QStringLiteral("CategoryButton"),
                                           QRect(16 + i * 128, 154, 128, 23));
        button->hide();
        // Choosing a kind only takes the play-money filter off.
        connect(button, &QPushButton::clicked, this, [this] { FPlayMoneyButton->setEnabled(false); });
        kindButtons.push_back(button);
    }
    // Indices follow the order of kinds: fixed limit, no limit, play money, loyalty points.
    FFixedLimitButton = kindButtons[0];
    FNoLimitButton = kindButtons[1];
    FPlayMoneyButton = kindButtons[2];
    FLoyalityPokerButton = kindButtons[3];
    // Seven buttons at a 72-pixel pitch: button i starts at 17 + 72i, so the seventh spans 449 to
    // 519.
    for (int i = 0; i < 7; ++i) {
        auto *button = CreateSkinnedButton(Client, QStringLiteral("TournamentButton%1").arg(i + 1), QString(),
                                           QStringLiteral("CategoryButton"), QRect(17 + i * 72, 79, 70, 20));
        button->hide();
        FTournamentButtons.push_back(button);
    }

    FHeaderModel = new QStandardItemModel(this);
    FHeader = new QHeaderView(Qt::Horizontal, Client);
    FHeader->setObjectName(QStringLiteral("LobbyProcessListHeader"));
    FHeader->setModel(FHeaderModel);
    FHeader->setGeometry(16, 154, HeaderWidth, 23);
    // The header's widths feed the process list's columns; the last section is not stretched, so
    // each section keeps the width the layout gives it.
    FHeader->setMinimumSectionSize(cr::LobbyColumnLayout::MinColumnWidth);
    FHeader->setStretchLastSection(false);
    FHeader->setSectionsClickable(true);
    FHeader->setSortIndicatorShown(true);
    FHeader->setDefaultAlignment(Qt::AlignCenter);
    FHeader->setCursor(Qt::PointingHandCursor);
    TThemeEngineModule::SetThemeObject(FHeader, QStringLiteral("default"));
    // Section clicks go to HeaderSectionClick, and every resize goes to HeaderSectionResize with
    // only the section number.
    connect(FHeader, &QHeaderView::sectionClicked, this, &TLobbyForm::HeaderSectionClick);
    connect(FHeader, &QHeaderView::sectionResized, this,
            [this](int Section, int, int) { HeaderSectionResize(Section); });

    FProcessList = new cr::ProcessListView(Client);
    // With 15-pixel rows the 240-pixel height shows 16 rows per page. The view only reports
    // presses, double clicks and keys, and this window moves the selection.
    FProcessList->setGeometry(18, 178, 509, 240);
    connect(FProcessList, &cr::ProcessListView::RowPressed, this, &TLobbyForm::SelectRow);
    connect(FProcessList, &cr::ProcessListView::RowDoubleClicked, this, &TLobbyForm::GoToTableButtonClick);
    connect(FProcessList, &cr::ProcessListView::MoveKey, this, &TLobbyForm::MoveSelection);
    connect(FProcessList, &cr::ProcessListView::RefreshKey, this, &TLobbyForm::RefreshList);

    FProcessInfo = new cr::ProcessInfoPanel(Client);
    FProcessInfo->setGeometry(551, 159, 210, 259);
    connect(FProcessInfo, &cr::ProcessInfoPanel::MasterTournamentClicked, this,
            &TLobbyForm::MasterTournamentIDLabelClick);

    FInfoHeaderModel = new QStandardItemModel(0, 3, this);
    FInfoHeaderModel->setHorizontalHeaderLabels(
        {QStringLiteral("Player"), QStringLiteral("Casino"), QStringLiteral("Chips")});
    FInfoHeader = new QHeaderView(Qt::Horizontal, Client);
    FInfoHeader->setObjectName(QStringLiteral("LobbyProcessInfoHeader"));
    FInfoHeader->setModel(FInfoHeaderModel);
    FInfoHeader->setGeometry(550, 179, 211, 21);
    FInfoHeader->setDefaultAlignment(Qt::AlignCenter);
    // Fixed sections keep the three info columns from being dragged.
    FInfoHeader->setSectionResizeMode(QHeaderView::Fixed);
    FInfoHeader->resizeSection(0, 75);
    FInfoHeader->resizeSection(1, 75);
    FInfoHeader->resizeSection(2, 62);
    TThemeEngineModule::SetThemeObject(FInfoHeader, QStringLiteral("default"));
    FInfoHeader->hide();
}

// Every skinned button gets a pointing-hand cursor and a theme object that gives its look; Place
// is relative to Parent.
QPushButton *TLobbyForm::CreateSkinnedButton(QWidget *Parent, const QString &Name, const QString &Caption,
                                             const QString &ThemeObject, const QRect &Place)
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(Name);
    button->setGeometry(Place);
    button->setCursor(Qt::PointingHandCursor);
    TThemeEngineModule::SetThemeObject(button, ThemeObject);
    return button;
}

void TLobbyForm::CreateButtons(QWidget *Client)
{
    const QString category = QStringLiteral("CategoryButton");
    // The three action buttons abut: 16 + 162 = 178, 178 + 172 = 350, and 350 + 178 = 528.
    FGoToTableButton = CreateSkinnedButton(Client, QStringLiteral("GoToTableButton"),
                                           QStringLiteral("Go To Table"), category, QRect(16, 418, 162, 26));
    FTournamentLobbyButton =
        CreateSkinnedButton(Client, QStringLiteral("TournamentLobbyButton"),
                            QStringLiteral("Tournament Lobby"), category, QRect(178, 418, 172, 26));
    FWaitingListButton =
        CreateSkinnedButton(Client, QStringLiteral("WaitingListButton"), QStringLiteral("Waiting List"),
                            category, QRect(350, 418, 178, 26));
    // The cashier uses its own theme object rather than the category one.
    FCashierButton = CreateSkinnedButton(Client, QStringLiteral("CashierButton"), QStringLiteral("Cashier"),
                                         QStringLiteral("CashierButton"), QRect(563, 451, 185, 64));
    FCashierButton->setFont(LabelFont(20, true));
    connect(FGoToTableButton, &QPushButton::clicked, this, &TLobbyForm::GoToTableButtonClick);
    connect(FTournamentLobbyButton, &QPushButton::clicked, this, &TLobbyForm::TournamentLobbyButtonClick);
    connect(FWaitingListButton, &QPushButton::clicked, this, &TLobbyForm::WaitingListButtonClick);
    connect(FCashierButton, &QPushButton::clicked, this, &TLobbyForm::CashierButtonClick);

    FBlackJackPanel = new QWidget(Client);
    FBlackJackPanel->setObjectName(QStringLiteral("BTeHeaderPanel1"));
    FBlackJackPanel->setGeometry(549, 115, 212, 40);
    TThemeEngineModule::SetThemeObject(FBlackJackPanel, QStringLiteral("BlackJButBackground"));
    // The button is a child of the panel, so its rectangle is relative to the panel and it hides
    // with it.
    FBlackJackButton =
        CreateSkinnedButton(FBlackJackPanel, QStringLiteral("BlackJackButton"), QStringLiteral("Blackjack"),
                            QStringLiteral("BlackJackButton"), QRect(4, 4, 204, 32));
    connect(FBlackJackButton, &QPushButton::clicked, this, &TLobbyForm::BlackJackButtonClick);
    FBlackJackPanel->hide();
}

// --- life of the window ---

void TLobbyForm::StartWork()
{
    Logger.Log(QStringLiteral("LobbyForm.StartWork"), 3);
    // Refreshes every view from the module before the window is shown, then offers the welcome
    // when a handler is set.
    BuildSubCategoryButtons();
    UpdateProcessList();
    DrawProcessInfo();
    UpdateSummary();
    UpdateKindControls();
    UpdateCaption();
    UpdatePlayerLine();
    ShowLobbyWindow();
    if (ShowWelcomeIfWanted)
        ShowWelcomeIfWanted();
}

void TLobbyForm::StopWork()
{
    // Once work has stopped, closeEvent accepts closes instead of turning them into an application
    // close.
    FClosable = true;
    hide();
}

void TLobbyForm::ShowLobbyWindow()
{
    // Clears the minimized and maximized states and keeps the others.
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    // Centred only when hidden, so a visible window keeps its place.
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    show();
}

void TLobbyForm::UpdateCaption()
{
    // An empty suffix leaves the current title as it is rather than resetting it.
    const QString suffix = CaptionSuffix ? CaptionSuffix() : QString();
    if (!suffix.isEmpty())
        setWindowTitle(QStringLiteral("CorvalenPoker - Lobby ") + suffix);
}

void TLobbyForm::UpdateSummary()
{
    // Caption and player line are refreshed even without a module.
    UpdateCaption();
    UpdatePlayerLine();
    if (!LobbyModule)
        return;
    // A count of 120 gives "120  Active Players", with two spaces.
    FTotalPlayersLabel->setText(QString::number(LobbyModule->PlayersCount()) +
                                QStringLiteral("  Active Players"));
    FTotalTablesLabel->setText(QString::number(LobbyModule->ProcessesCount()) +
                               QStringLiteral("  Active Tables"));
    FServerTimeLabel->setText(LobbyModule->ServerTime());
    const TDataList *sub = LobbyModule->CurrentSubCategory();
    if (!sub)
        return;
    const QString players = sub->GetString(QStringLiteral("playercount"));
    const QString processes = sub->GetString(QStringLiteral("processcount"));
    // The tournaments sub-category counts tournaments. Others count tables and name the
    // sub-category, so 35 players in one named Omaha read "35 Omaha players".
    if (LobbyModule->SubCategoryID() == TLobbyModule::TourneysID) {
        FSubCategoryPlayersLabel->setText(players + QStringLiteral(" Players"));
        FSubCategoryTableLabel->setText(processes + QStringLiteral(" Tournaments"));
    } else {
        FSubCategoryPlayersLabel->setText(players + QLatin1Char(' ') + sub->Name() +
                                          QStringLiteral(" players"));
        FSubCategoryTableLabel->setText(processes + QStringLiteral(" Active tables"));
    }
}

void TLobbyForm::closeEvent(QCloseEvent *Event)
{
    // Set by StopWork; until then every close is refused.
    if (FClosable) {
        Event->accept();
        return;
    }
    // Leaving the lobby is leaving the client: the session asks first.
    Event->ignore();
    if (SessionModule)
        SessionModule->CloseApplication();
}

void TLobbyForm::changeEvent(QEvent *Event)
{
    QMainWindow::changeEvent(Event);
    // Fast update follows activation, on while this window is the active one and off otherwise.
    if (Event->type() == QEvent::ActivationChange && LobbyModule)
        LobbyModule->SetFastUpdate(isActiveWindow());
}

void TLobbyForm::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    // Kind-button states are re-read from the settings on every showing.
    ApplyKindButtonSettings();
    if (LobbyModule)
        LobbyModule->SetFastUpdate(true);
}

void TLobbyForm::hideEvent(QHideEvent *Event)
{
    QMainWindow::hideEvent(Event);
    if (LobbyModule)
        LobbyModule->SetFastUpdate(false);
}

void TLobbyForm::ApplicationStateChanged(Qt::ApplicationState State)
{
    if (!LobbyModule)
        return;
    if (State == Qt::ApplicationActive) {
        // Returning to the application switches fast update on only if this window is in front, so
        // another window of the client being active leaves it off.
        if (QApplication::activeWindow() == this)
            LobbyModule->SetFastUpdate(true);
    } else {
        LobbyModule->SetFastUpdate(false);
    }
}

void TLobbyForm::ApplyKindButtonSettings()
{
    const TDataList &settings = Settings();
    // All three start enabled, then at most one is disabled, checked in the order play money, no
    // limit, limit: with both ShowPlayMoneyTables and ShowNoLimitTables set, only the play-money
    // button is disabled.
    FFixedLimitButton->setEnabled(true);
    FNoLimitButton->setEnabled(true);
    FPlayMoneyButton->setEnabled(true);
    if (settings.GetBoolean(QStringLiteral("ShowPlayMoneyTables")))
        FPlayMoneyButton->setEnabled(false);
    else if (settings.GetBoolean(QStringLiteral("ShowNoLimitTables")))
        FNoLimitButton->setEnabled(false);
    else if (settings.GetBoolean(QStringLiteral("ShowLimitTables")))
        FFixedLimitButton->setEnabled(false);
}

// --- buttons ---

void TLobbyForm::GoToTableButtonClick()
{
    // Goes to the process the module currently has as its ProcessID.
    if (LobbyModule)
        LobbyModule->GoToTable(LobbyModule->ProcessID());
}

void TLobbyForm::TournamentLobbyButtonClick()
{
    if (!LobbyModule)
        return;
    // Only the first five sub-category buttons are searched, and the first whose tag equals
    // TourneysID is clicked; if none matches, the current sub-category stays.
    for (std::size_t i = 0; i < FSubCategoryButtons.size() && i < 5; ++i) {
        QPushButton *button = FSubCategoryButtons[i];
        if (button->property("tag").toInt() == TLobbyModule::TourneysID) {
            SubCategoryButtonClick(button);
            break;
        }
    }
    // The update timer is started before going to the table.
    LobbyModule->UpdateTimer().start();
    LobbyModule->GoToTable(LobbyModule->ProcessID());
}

void TLobbyForm::WaitingListButtonClick()
{
    if (LobbyModule)
        LobbyModule->ExecuteCommand(5);
}

void TLobbyForm::CashierButtonClick()
{
    if (LobbyModule)
        LobbyModule->ExecuteCommand(4);
}

void TLobbyForm::BlackJackButtonClick()
{
    // Does nothing until a window has bound ShowBlackJackWelcome.
    if (ShowBlackJackWelcome)
        ShowBlackJackWelcome();
}

void TLobbyForm::MasterTournamentIDLabelClick(int TournamentID)
{
    // Identifiers of zero or below are ignored; 42 starts tournament 42 titled "Tournament #42".
    if (LobbyModule && TournamentID > 0)
        LobbyModule->Hooks().StartTournament(TournamentID,
                                             QStringLiteral("Tournament #") + QString::number(TournamentID));
}
