/*
 * Builds and runs the lobby window of one tournament: description and prize labels in two painted
 * gold frames, three header panels that each hold a list, and a bottom strip of buttons. The
 * constructor lays out the info area, then the lists, then the buttons, and only then wires the
 * timers. The module drives the window through ShowTournamentLobby, UpdateButtons, EnableAddOn and
 * ShowTournamentInfo, which decide which controls show. User actions go back to the module with
 * FTournamentID, and list events are dropped while FBusy is set. The current-player timer runs
 * only while the window is shown; the rebuy timer re-enables the auto-rebuy box shortly after a
 * click.
 */
#include "tournaments/forms/TTournamentLobbyForm.h"

#include "tournaments/TTournamentModule.h"
#include "tournaments/forms/TTournamentInfoForm.h"
#include "tournaments/forms/TournamentListView.h"
#include "ui/forms/TThemeEngineModule.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

// Same colour as the CurrentPlayerPanel background in BuildLists, so the pinned copy of the user's
// row matches the row marked inside the lists.
const QColor TTournamentLobbyForm::CurrentPlayerColour = QColor(235, 149, 153);

namespace {

// Height of each header label, and the offset at which every list starts inside its panel.
constexpr int HeaderHeight = 20;
// The buttons' strip along the bottom.
constexpr int ButtonsTop = TTournamentLobbyForm::ClientHeight - 130;

// Each label is parented to Parent, so the widget tree owns it. Labels take plain text with word
// wrap on, at a pixel font size, white on a transparent background.
QLabel *AddLabel(QWidget *Parent, const char *Name, const QRect &Rect, int PixelSize, bool Bold,
                 Qt::Alignment Align)
{
    auto *label = new QLabel(Parent);
    label->setObjectName(QLatin1String(Name));
    label->setGeometry(Rect);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Align);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(PixelSize);
    font.setBold(Bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

// Unless Theme is given, buttons use the plain "Button" theme object; Image1 passes
// "CategoryButton".
QPushButton *AddButton(QWidget *Parent, const char *Name, const QString &Caption, const QRect &Rect,
                       const QString &Theme = QStringLiteral("Button"))
{
    auto *button = new QPushButton(Caption, Parent);
    button->setObjectName(QLatin1String(Name));
    TThemeEngineModule::SetThemeObject(button, Theme);
    button->setGeometry(Rect);
    return button;
}

QFrame *AddPanel(QWidget *Parent, const char *Name, const QRect &Rect, const QString &Theme)
{
    auto *panel = new QFrame(Parent);
    panel->setObjectName(QLatin1String(Name));
    panel->setGeometry(Rect);
    TThemeEngineModule::SetThemeObject(panel, Theme);
    return panel;
}

// A header strip: one caption over the whole width, or one label per section.
void AddHeader(QFrame *Panel, const QStringList &Sections, const QList<int> &Widths)
{
    // x accumulates the widths already used, so sections sit side by side from the left edge.
    int x = 0;
    for (int i = 0; i < Sections.size(); ++i) {
        auto *label = new QLabel(Sections[i], Panel);
        label->setObjectName(QStringLiteral("HeaderSection%1").arg(i));
        TThemeEngineModule::SetThemeObject(label, QStringLiteral("TournamentListHeader"));
        // The last section ignores its Widths entry and fills what is left. With the 361-wide
        // table panel and widths 100, 57 and 100, the last label gets 361 - 257 = 104. With one
        // section, as in the other two panels, the label spans the whole panel.
        const int width = i + 1 < Sections.size() ? Widths.value(i) : Panel->width() - x;
        label->setGeometry(x, 0, width, HeaderHeight);
        label->setAlignment(Qt::AlignCenter);
        x += width;
    }
}

} // namespace

// The build order matters, because BuildLists reads PlayerListView's row height and BuildButtons
// places the strip at ClientHeight - 130.
TTournamentLobbyForm::TTournamentLobbyForm(TTournamentModule &Module, int TournamentID, const QString &Name,
                                           QWidget *parent)
    : QWidget(parent, Qt::Window), FModule(Module), FTournamentID(TournamentID), FName(Name)
{
    setObjectName(QStringLiteral("TournamentLobbyForm"));
    TThemeEngineModule::SetWindowStyle(this);
    setWindowTitle(Name + QStringLiteral(" Lobby"));
    resize(ClientWidth, ClientHeight);
    TThemeEngineModule::FixWindowSize(this);

    BuildInfoArea();
    BuildLists();
    BuildButtons();

    FCurrentPlayerTimer.setInterval(CurrentPlayerInterval);
    // The timer is only set up here; showEvent starts it and hideEvent stops it.
    connect(&FCurrentPlayerTimer, &QTimer::timeout, this, &TTournamentLobbyForm::CurrentPlayerTimerTimer);
    FRebuyTimer.setInterval(RebuyInterval);
    // Single-shot, so one auto-rebuy click holds the checkbox disabled for one RebuyInterval (500
    // ms).
    FRebuyTimer.setSingleShot(true);
    connect(&FRebuyTimer, &QTimer::timeout, this, &TTournamentLobbyForm::RebuyTimerTimer);
}

TTournamentLobbyForm::~TTournamentLobbyForm()
{
    FCurrentPlayerTimer.stop();
    FRebuyTimer.stop();
}

void TTournamentLobbyForm::BuildInfoArea()
{
    MainInfoLabel = AddLabel(this, "MainInfoLabel", QRect(184, 4, 273, 50), 13, true, Qt::AlignCenter);
    AdvancedInfoLabel =
        AddLabel(this, "AdvancedInfoLabel", QRect(184, 58, 273, 103), 11, false, Qt::AlignCenter);
    PrizesInfoLabel =
        AddLabel(this, "PrizesInfoLabel", QRect(24, 64, 150, 110), 11, false, Qt::AlignLeft | Qt::AlignTop);
    // Wrapping is off so each entry of FPrizeLines takes exactly one row, which keeps the line
    // counts in ShowPrizes true to what is seen.
    PrizesInfoLabel->setWordWrap(false);
    PrizePoolInfoLabel =
        AddLabel(this, "PrizePoolInfoLabel", QRect(558, 8, 220, 76), 11, false, Qt::AlignLeft);
    PrizePoolInfoLabel->hide();
    auto *prizesCaption =
        AddLabel(this, "PrizesCaptionLabel", QRect(24, 40, 150, 20), 12, true, Qt::AlignLeft);
    prizesCaption->setText(QStringLiteral("Prizes"));
    prizesCaption->setStyleSheet(QStringLiteral("color: #f3d98b; background: transparent;"));

    // The three scroll buttons sit under the prize label and stay hidden until ShowPrizes finds
    // more than PrizeLinesAtOnce lines.
    PrizeUpButton = AddButton(this, "PrizeUpButton", QStringLiteral("\u25B2"), QRect(99, 176, 20, 18));
    PrizeDownButton = AddButton(this, "PrizeDownButton", QStringLiteral("\u25BC"), QRect(121, 176, 20, 18));
    PrizeTopButton = AddButton(this, "PrizeTopButton", QStringLiteral("TOP"), QRect(143, 176, 38, 18));
    for (QPushButton *button : {PrizeUpButton, PrizeDownButton, PrizeTopButton}) {
        // No padding and no minimum height, so the glyphs fit the 18-pixel-high buttons.
        button->setStyleSheet(QStringLiteral("padding: 0px; min-height: 0px; font-size: 9px;"));
        button->hide();
    }
    connect(PrizeUpButton, &QPushButton::clicked, this, &TTournamentLobbyForm::PrizeUpButtonClick);
    connect(PrizeDownButton, &QPushButton::clicked, this, &TTournamentLobbyForm::PrizeDownButtonClick);
    connect(PrizeTopButton, &QPushButton::clicked, this, &TTournamentLobbyForm::PrizeTopButtonClick);
}

void TTournamentLobbyForm::BuildLists()
{
    // Each panel is 180 high and holds the 20-pixel header, with its list in the remaining 160.
    TeHeaderPanel1 = AddPanel(this, "TeHeaderPanel1", QRect(9, 206, 361, 180),
                              QStringLiteral("TournamentLiteListHeaderPanel"));
    AddHeader(TeHeaderPanel1,
              {QStringLiteral("Table"), QStringLiteral("Players"), QStringLiteral("Smallest stack"),
               QStringLiteral("Largest stack")},
              {100, 57, 100, 100});
    TableListView = new cr::TournamentListView({105, 60, 100, 70}, TeHeaderPanel1);
    TableListView->setObjectName(QStringLiteral("TableListView"));
    TableListView->setGeometry(0, HeaderHeight, 361, 180 - HeaderHeight);

    TeHeaderPanel2 = AddPanel(this, "TeHeaderPanel2", QRect(372, 206, 178, 180),
                              QStringLiteral("TournamentLiteListHeaderPanel"));
    AddHeader(TeHeaderPanel2, {QStringLiteral("Player list of table")}, {178});
    TablePlayerListView = new cr::TournamentListView({100, 78}, TeHeaderPanel2);
    TablePlayerListView->setObjectName(QStringLiteral("TablePlayerListView"));
    TablePlayerListView->setGeometry(0, HeaderHeight, 178, 180 - HeaderHeight);

    TeHeaderPanel3 = AddPanel(this, "TeHeaderPanel3", QRect(553, 86, 228, 300),
                              QStringLiteral("TournamentDarkListHeaderPanel"));
    AddHeader(TeHeaderPanel3, {QStringLiteral("Player list")}, {228});
    // The column widths 25, 140 and 55 are repeated below for the pinned current-player labels.
    PlayerListView = new cr::TournamentListView({25, 140, 55}, TeHeaderPanel3);
    PlayerListView->setObjectName(QStringLiteral("PlayerListView"));
    // The player list's designed geometry is kept here, because PlaceCurrentPlayer shrinks the
    // list and has to restore it from these values.
    FPlayerListTop = HeaderHeight;
    FPlayerListHeight = 300 - HeaderHeight;
    PlayerListView->setGeometry(0, FPlayerListTop, 228, FPlayerListHeight);

    // The panel is a sibling of PlayerListView inside the same header panel. It overlays the
    // list's top or bottom edge to show the user's row when that row is scrolled out of view.
    CurrentPlayerPanel = new QFrame(TeHeaderPanel3);
    CurrentPlayerPanel->setObjectName(QStringLiteral("CurrentPlayerPanel"));
    CurrentPlayerPanel->setAutoFillBackground(true);
    CurrentPlayerPanel->setStyleSheet(
        QStringLiteral("QFrame#CurrentPlayerPanel { background-color: rgb(235, 149, 153); }"
                       " QLabel { color: black; background: transparent; }"));
    // Takes the list's own row height so the pinned panel is exactly one row tall.
    const int rowHeight = PlayerListView->RowHeight();
    CurrentPlayerPanel->setGeometry(0, FPlayerListTop, 228, rowHeight);
    const QList<int> columns{25, 140, 55};
    // Each label starts 5 pixels into its column and is 5 pixels narrower than it. The labels land
    // at x 5, 30 and 170 with widths 20, 135 and 50.
    int x = 5;
    // Pointers to the member pointers, so the loop can store each new label in its field.
    QLabel **labels[] = {&CurrentPlayerNoLabel, &CurrentPlayerNameLabel, &CurrentPlayerAmountLabel};
    const char *names[] = {"CurrentPlayerNoLabel", "CurrentPlayerNameLabel", "CurrentPlayerAmountLabel"};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(CurrentPlayerPanel);
        label->setObjectName(QLatin1String(names[i]));
        label->setFont(TThemeEngineModule::ListFont());
        label->setGeometry(x, 0, columns[i] - 5, rowHeight);
        x += columns[i];
        *labels[i] = label;
    }
    CurrentPlayerPanel->hide();

    // Selecting a row asks the module for that table's players; FillTables suppresses this while
    // it rebuilds rows.
    connect(TableListView, &QTreeWidget::currentItemChanged, this,
            &TTournamentLobbyForm::TableSelectionChanged);
    // A double-click on a table does the same as the Watch Table button.
    connect(TableListView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *, int) { ObserveTableButtonClick(); });
    connect(TablePlayerListView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *, int) { ShowPlayerDetailsOf(TablePlayerListView); });
    connect(PlayerListView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *, int) { ShowPlayerDetailsOf(PlayerListView); });
    // Scrolling re-places the pinned row at once, instead of waiting for the next 300 ms tick.
    connect(PlayerListView->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TTournamentLobbyForm::PlaceCurrentPlayer);
}

void TTournamentLobbyForm::BuildButtons()
{
    TournamentLobbyButtonsBackgroundPanel = new QWidget(this);
    TournamentLobbyButtonsBackgroundPanel->setObjectName(
        QStringLiteral("TournamentLobbyButtonsBackgroundPanel"));
    TThemeEngineModule::SetThemeObject(TournamentLobbyButtonsBackgroundPanel,
                                       QStringLiteral("TournamentLobbyButtonsBackground"));
    TournamentLobbyButtonsBackgroundPanel->setGeometry(0, ButtonsTop, ClientWidth, 130);
    // A plain QWidget needs this attribute for its themed stylesheet background to be painted.
    TournamentLobbyButtonsBackgroundPanel->setAttribute(Qt::WA_StyledBackground, true);
    QWidget *strip = TournamentLobbyButtonsBackgroundPanel;

    // Login, Register and Unregister share one rectangle, and all start hidden until UpdateButtons
    // picks one.
    LoginButton = AddButton(strip, "LoginButton", QStringLiteral("Login"), QRect(8, 0, 177, 29));
    RegisterButton = AddButton(strip, "RegisterButton", QStringLiteral("Register"), QRect(8, 0, 177, 29));
    UnRegisterButton =
        AddButton(strip, "UnRegisterButton", QStringLiteral("Unregister"), QRect(8, 0, 177, 29));
    for (QPushButton *button : {LoginButton, RegisterButton, UnRegisterButton})
        button->hide();
    TournamentInfoButton =
        AddButton(strip, "TournamentInfoButton", QStringLiteral("Tournament Info"), QRect(189, 0, 177, 29));
    ObserveTableButton =
        AddButton(strip, "ObserveTableButton", QStringLiteral("Watch Table"), QRect(370, 0, 177, 29));
    // Watch Table and Player information stay disabled until FillTables or FillPlayers receives
    // rows.
    ObserveTableButton->setEnabled(false);
    ViewPlayerDetailsButton = AddButton(strip, "ViewPlayerDetailsButton",
                                        QStringLiteral("Player information"), QRect(552, 0, 177, 29));
    ViewPlayerDetailsButton->setEnabled(false);
    Image1 = AddButton(strip, "Image1", QStringLiteral("\u2190 Main Lobby"), QRect(625, 40, 140, 26),
                       QStringLiteral("CategoryButton"));
    Image1->setCursor(Qt::PointingHandCursor);
    ViewLobbyButton =
        AddButton(strip, "ViewLobbyButton", QStringLiteral("Main Lobby"), QRect(411, 36, 120, 26));
    ViewLobbyButton->hide();
    // Add-On and Auto Rebuy stay hidden until UpdateButtons finds the user registered and rebuys
    // or add-ons allowed.
    AddonButton = AddButton(strip, "AddonButton", QStringLiteral("Add - On"), QRect(592, 96, 75, 25));
    AddonButton->hide();
    AutoRebuyCheckBox = new QCheckBox(QStringLiteral("Auto Rebuy"), strip);
    AutoRebuyCheckBox->setObjectName(QStringLiteral("AutoRebuyCheckBox"));
    AutoRebuyCheckBox->setGeometry(680, 98, 100, 22);
    AutoRebuyCheckBox->hide();

    auto *logo = new QLabel(QStringLiteral("CorvalenPoker"), strip);
    logo->setObjectName(QStringLiteral("LogoLabel"));
    logo->setGeometry(16, 44, 360, 44);
    logo->setStyleSheet(QStringLiteral("color: #d4af37; background: transparent; font-family: serif; "
                                       "font-size: 32px; font-weight: bold;"));
    auto *motto = new QLabel(QStringLiteral("Tournament Lobby"), strip);
    motto->setObjectName(QStringLiteral("MottoLabel"));
    motto->setGeometry(18, 86, 300, 20);
    motto->setStyleSheet(QStringLiteral("color: #f3d98b; background: transparent; font-style: italic;"));

    // Every module call carries this window's FTournamentID, so several lobby windows can coexist.
    connect(LoginButton, &QPushButton::clicked, this, [this] { FModule.ShowLogin(); });
    connect(RegisterButton, &QPushButton::clicked, this, [this] { FModule.Register(FTournamentID); });
    connect(UnRegisterButton, &QPushButton::clicked, this, [this] { FModule.Unregister(FTournamentID); });
    connect(TournamentInfoButton, &QPushButton::clicked, this,
            [this] { FModule.RequestLevels(FTournamentID); });
    connect(ObserveTableButton, &QPushButton::clicked, this, &TTournamentLobbyForm::ObserveTableButtonClick);
    connect(ViewPlayerDetailsButton, &QPushButton::clicked, this,
            &TTournamentLobbyForm::ViewPlayerDetailsButtonClick);
    // Image1 and ViewLobbyButton both return to the main lobby.
    connect(Image1, &QPushButton::clicked, this, [this] { FModule.ShowMainLobby(); });
    connect(ViewLobbyButton, &QPushButton::clicked, this, [this] { FModule.ShowMainLobby(); });
    connect(AddonButton, &QPushButton::clicked, this, &TTournamentLobbyForm::AddonButtonClick);
    connect(AutoRebuyCheckBox, &QCheckBox::clicked, this, &TTournamentLobbyForm::AutoRebuyCheckBoxClick);
}

void TTournamentLobbyForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A vertical gradient from a lighter green at the top to a darker green at the bottom, spread
    // over the current height.
    QLinearGradient felt(0, 0, 0, height());
    felt.setColorAt(0, QColor(0x14, 0x5c, 0x41));
    felt.setColorAt(1, QColor(0x0b, 0x2f, 0x22));
    painter.fillRect(rect(), felt);
    // Gold frames around the prize box and the description.
    painter.setPen(QPen(QColor(0xd4, 0xaf, 0x37), 2));
    // Translucent black fill (alpha 60) inside the frames. The first frame encloses the prize
    // caption, the prize label and its scroll buttons. The second frame encloses the description
    // labels.
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRoundedRect(QRect(14, 34, 170, 166), 8, 8);
    painter.drawRoundedRect(QRect(190, 2, 357, 196), 8, 8);
}

// --- the module's calls ---

void TTournamentLobbyForm::ShowTournamentLobby(const cr::TournamentButtonState &State)
{
    // The title may be replaced at once by UpdateButtons when the module supplies a caption
    // suffix.
    setWindowTitle(State.Name + QStringLiteral(" Lobby"));
    UpdateButtons(State);
    // The window is centred only when it is not yet showing, so a lobby already open keeps its
    // position.
    if (!isVisible())
        TThemeEngineModule::CenterOnWorkArea(this);
    // A minimized window is restored first, or raise and activateWindow would leave it iconified.
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void TTournamentLobbyForm::UpdateButtons(const cr::TournamentButtonState &State)
{
    FName = State.Name;
    // With an empty suffix the title is left as it was set before, not reset to the plain name.
    const QString suffix = FModule.CaptionSuffix();
    if (!suffix.isEmpty())
        setWindowTitle(State.Name + QStringLiteral(" Lobby ") + suffix);
    FButtons = State;
    // All three share one place; the rule shows at most one of them.
    LoginButton->hide();
    RegisterButton->hide();
    UnRegisterButton->hide();
    // Not logged in shows Login. Logged in and registered shows an enabled Unregister. Logged in
    // while still registering shows Register.
    if (!State.Logged) {
        LoginButton->show();
    } else if (State.Registered) {
        UnRegisterButton->setText(QStringLiteral("Unregister"));
        UnRegisterButton->setEnabled(true);
        UnRegisterButton->show();
    } else if (State.State == TTournamentProcess::RegisteringState) {
        RegisterButton->show();
    }
    // Once registration has closed, a logged-in user gets the shared slot as an empty, disabled
    // button, even when the branch above showed Unregister. For example, Logged and Registered
    // while running: Unregister is shown, then blanked and disabled here.
    if (State.Logged && State.State != TTournamentProcess::RegisteringState) {
        UnRegisterButton->setText(QString());
        UnRegisterButton->setEnabled(false);
        UnRegisterButton->show();
    }

    // Rebuy takes precedence over add-on when both are allowed. The same button is relabelled, and
    // either caption sends RequestRebuy. The auto-rebuy box appears only for rebuys and mirrors
    // State.AutoRebuy.
    if ((!State.RebuyAllowed && !State.AddOnAllowed) || !State.Registered) {
        AddonButton->hide();
        AutoRebuyCheckBox->hide();
    } else if (State.RebuyAllowed) {
        AddonButton->setText(QStringLiteral("Rebuy"));
        AddonButton->show();
        AutoRebuyCheckBox->setChecked(State.AutoRebuy);
        AutoRebuyCheckBox->show();
    } else {
        AddonButton->setText(QStringLiteral("Add - On"));
        AddonButton->show();
        AutoRebuyCheckBox->hide();
    }
    FModule.UpdateOptions();
}

void TTournamentLobbyForm::EnableAddOn()
{
    // Re-enables the button that AddonButtonClick disabled after sending a request.
    AddonButton->setEnabled(true);
}

void TTournamentLobbyForm::ShowTournamentInfo(int TournamentID, const QString &StartingChips,
                                              const TDataList *Prizes, const TDataList *Levels)
{
    // The info form is created on first use and deletes itself on close. FInfoForm is a QPointer,
    // so it becomes null and the next call builds a new form.
    if (!FInfoForm) {
        FInfoForm = new TTournamentInfoForm(this);
        FInfoForm->setAttribute(Qt::WA_DeleteOnClose, true);
    }
    FInfoForm->SetData(TournamentID, StartingChips, Prizes, Levels);
    if (FInfoForm->isMinimized())
        FInfoForm->showNormal();
    FInfoForm->show();
    FInfoForm->raise();
    FInfoForm->activateWindow();
}

void TTournamentLobbyForm::HideLobby()
{
    hide();
}

bool TTournamentLobbyForm::IsLobbyVisible() const
{
    return isVisible();
}

// --- events ---

void TTournamentLobbyForm::closeEvent(QCloseEvent *Event)
{
    // Closing is always accepted, and the module is then told the tournament window is finished.
    Event->accept();
    FModule.FinishTournament(FTournamentID);
}

void TTournamentLobbyForm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // The pinned row is placed at once so it is correct from the first paint, not only after the
    // first 300 ms tick.
    FCurrentPlayerTimer.start();
    PlaceCurrentPlayer();
}

void TTournamentLobbyForm::hideEvent(QHideEvent *Event)
{
    FCurrentPlayerTimer.stop();
    QWidget::hideEvent(Event);
}

void TTournamentLobbyForm::TableSelectionChanged()
{
    // Refills change the current item on their own; without this guard each rebuild would send
    // SelectTable requests.
    if (FBusy)
        return;
    const int table = TableListView->SelectedID();
    // An id of 0 is treated as no table selected.
    if (table != 0)
        FModule.SelectTable(FTournamentID, table);
}

void TTournamentLobbyForm::ObserveTableButtonClick()
{
    if (FBusy)
        return;
    const int table = TableListView->SelectedID();
    if (table != 0)
        FModule.WatchTable(FTournamentID, table);
}

void TTournamentLobbyForm::ViewPlayerDetailsButtonClick()
{
    ShowPlayerDetailsOf(PlayerListView);
}

// Shared by a double-click in either player list and by the Player information button, which
// always uses the full player list.
void TTournamentLobbyForm::ShowPlayerDetailsOf(const cr::TournamentListView *List)
{
    if (FBusy)
        return;
    const int user = List->SelectedID();
    if (user != 0)
        FModule.ShowPlayerDetails(FTournamentID, user);
}

void TTournamentLobbyForm::AddonButtonClick()
{
    // The request always asks for 1, and the button stays disabled until the module calls
    // EnableAddOn.
    FModule.RequestRebuy(FTournamentID, 1);
    AddonButton->setEnabled(false);
}

void TTournamentLobbyForm::AutoRebuyCheckBoxClick()
{
    // The new state is sent as 1 or 0. The checkbox then stays disabled until RebuyTimerTimer
    // fires, RebuyInterval (500 ms) later.
    FModule.SetAutoRebuy(FTournamentID, AutoRebuyCheckBox->isChecked() ? 1 : 0);
    AutoRebuyCheckBox->setEnabled(false);
    FRebuyTimer.start();
    FModule.UpdateOptions();
}

void TTournamentLobbyForm::RebuyTimerTimer()
{
    FRebuyTimer.stop();
    AutoRebuyCheckBox->setEnabled(true);
}

void TTournamentLobbyForm::CurrentPlayerTimerTimer()
{
    // Runs every CurrentPlayerInterval (300 ms) while the window is visible, so the pinned row
    // follows layout changes that emit no scroll signal.
    PlaceCurrentPlayer();
}
