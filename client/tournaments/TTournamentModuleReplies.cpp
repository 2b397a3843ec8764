// The tournament module's reply handlers: the lists of one tournament, registration,
// rebuys and the levels; and the dispatch of the routed object "tournament".
#include "tournaments/TTournamentModule.h"

#include "core/ChildCommands.h"
#include "core/ResultText.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"

#include <array>
#include <string_view>
#include <utility>

namespace {

QString Text(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).value());
}

// An integer attribute; 0 when missing or not a whole number.
int Number(const pugi::xml_node &Node, const char *Name)
{
    bool ok = false;
    // Surrounding spaces are trimmed before parsing: " 12 " gives 12, while "12a" or "1.5" gives
    // 0.
    const int value = Text(Node, Name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Counts only element children, ignoring text and comment nodes, so the count matches the rows
// that the loops below create.
int ElementCount(const pugi::xml_node &Node)
{
    int count = 0;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling())
        count += child.type() == pugi::node_element ? 1 : 0;
    return count;
}

// The "value"s of an element's children, each followed by CR LF.
QString Lines(const pugi::xml_node &Node)
{
    QString text;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            text += Text(child, "value") + QStringLiteral("\r\n");
    }
    return text;
}

// Refills List with one child per element, the identifier from IDAttribute and the
// attributes taken over as they are.
void LoadRows(TDataList &List, const pugi::xml_node &Node, const char *IDAttribute)
{
    // Existing attributes are dropped and the child count is preset, then rows are created at
    // positions 0, 1, 2… in document order. Each row's key is read from IDAttribute, and 0 is used
    // when it is missing.
    List.SetAttributeCount(0);
    List.SetChildCount(ElementCount(Node));
    int index = 0;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        TDataList *row = List.CreateChildAt(Number(child, IDAttribute), index++);
        row->LoadFromXMLNode(child, false);
    }
}

void Present(TMessagePresenter::Kind Kind, const QString &Text, const char *Caption)
{
    cr::MessagePresenter().Present(Kind, Text, QLatin1String(Caption));
}

} // namespace

// Each child of the routed node is dispatched by name, case-insensitively, to one of these nine
// handlers.
void TTournamentModule::RunCommand(const pugi::xml_node &Node)
{
    static constexpr std::array<std::pair<std::string_view, Handler>, 9> Handlers{{
        {"togetinfo", &TTournamentModule::Run_GetInfo},
        {"togetplayers", &TTournamentModule::Run_GetPlayers},
        {"togetprocesses", &TTournamentModule::Run_GetProcesses},
        {"togetprocessplayers", &TTournamentModule::Run_GetProcessPlayers},
        {"toregister", &TTournamentModule::Run_Register},
        {"tounregister", &TTournamentModule::Run_Unregister},
        {"totournamentevent", &TTournamentModule::Run_TournamentEvent},
        {"togetlevelsinfo", &TTournamentModule::Run_GetLevelsInfo},
        {"torebuy", &TTournamentModule::Run_Rebuy},
    }};
    cr::RunChildCommands(*this, Node, Handlers, "TournamentModule", cr::NameMatch::IgnoreCase);
}

TTournamentProcess *TTournamentModule::ReplyTournament(const pugi::xml_node &Node) const
{
    return FindTournament(Number(Node, "tournamentid"));
}

// Result code 0 means success. With ShowError, a nonzero code shows its text in an Info message
// with an empty caption.
bool TTournamentModule::Check(const pugi::xml_node &Node, bool ShowError) const
{
    const int code = cr::ReplyResultCode(Node);
    if (code != 0 && ShowError)
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Info, ResultText(code), QString());
    return code == 0;
}

// Acts only while the lobby is opening. Each counted reply of any kind raises FReplyCount, and the
// third switches the process to OpenState. At that point the registered flag is derived from the
// player list, the window is filled, the main lobby is minimized and the update timer starts.
// Later replies return at the first check.
void TTournamentModule::CountReply(TTournamentProcess &Process)
{
    if (Process.FOpenState != TTournamentProcess::OpeningState)
        return;
    if (++Process.FReplyCount < 3)
        return;
    Process.FOpenState = TTournamentProcess::OpenState;
    Process.FRegistered = Process.HasPlayer(UserID());
    if (Process.FLobbyForm) {
        Process.FLobbyForm->FillTables(*Process.FTables);
        Process.FLobbyForm->FillPlayers(*Process.FPlayers);
        Process.FLobbyForm->FillTablePlayers(Process.FSelectedTable, *Process.FPlayers);
        Process.FLobbyForm->ShowTournamentLobby(Process.ButtonState(Logged()));
    }
    FLinks.MinimizeLobbyWindow();
    FUpdateTimer.start();
}

// Failed replies and replies for tournaments that are not open are dropped silently.
void TTournamentModule::Run_GetInfo(const pugi::xml_node &Node)
{
    if (!Check(Node, false))
        return;
    TTournamentProcess *p = ReplyTournament(Node);
    if (!p)
        return;
    // Type, state and buy-in are overwritten on every reply. The attributes below change only when
    // present, so values from earlier replies stay.
    p->FType = Number(Node, "type");
    p->FState = Number(Node, "state");
    p->FBuyIn = TConversions::Str2Cur(Text(Node, "buyin"));
    if (Node.attribute("fee"))
        p->FFee = TConversions::Str2Cur(Text(Node, "fee"));
    if (Node.attribute("rebuyallowed"))
        p->FRebuyAllowed = Number(Node, "rebuyallowed") == 1;
    if (Node.attribute("rebuycount"))
        p->FRebuyCount = Number(Node, "rebuycount");
    if (Node.attribute("currencytypeid"))
        p->FCurrencyID = Number(Node, "currencytypeid");
    if (Node.attribute("addonallowed"))
        p->FAddOnAllowed = Number(Node, "addonallowed") == 1;
    // The chips a rebuy adds, known before anyone opened the levels.
    if (Node.attribute("startingchips"))
        p->FStartingChips = Text(Node, "startingchips");
    // Each section becomes one line per child "value", replacing the earlier text only when the
    // section is sent.
    if (pugi::xml_node base = Node.child("base"))
        p->FBaseInfo = Lines(base);
    if (pugi::xml_node rules = Node.child("prizerules"))
        p->FPrizeRules = Lines(rules);
    if (pugi::xml_node advanced = Node.child("advanced"))
        p->FAdvancedInfo = Lines(advanced);
    if (pugi::xml_node pool = Node.child("prizepool")) {
        p->FPrizePool = TConversions::Str2Cur(Text(pool, "pot"));
        p->FWinnersCount = Number(pool, "winnerscount");
        p->FPrizePoolInfo = Lines(pool);
    }
    if (p->FLobbyForm) {
        p->FLobbyForm->SetInfo(p->FBaseInfo, p->FAdvancedInfo, p->FWinnersCount, p->FPrizePool, QString(),
                               p->FPrizeRules, p->FPrizePoolInfo);
    }
    // The buttons are refreshed before the reply is counted, so they follow each info reply even
    // while the lobby is still opening.
    RefreshButtons(*p);
    CountReply(*p);
}

void TTournamentModule::Run_GetPlayers(const pugi::xml_node &Node)
{
    if (!Check(Node, false))
        return;
    TTournamentProcess *p = ReplyTournament(Node);
    if (!p)
        return;
    // Player rows are keyed by "userid"; HasPlayer looks them up by that key.
    LoadRows(*p->FPlayers, Node, "userid");
    const int user = UserID();
    for (pugi::xml_node player = Node.first_child(); player; player = player.next_sibling()) {
        if (player.type() != pugi::node_element || !player.attribute("autorebuy"))
            continue;
        // The server's auto-rebuy flag for this user is taken only while FAutoRebuyTaken is false.
        // That flag is shared by all tournaments and set once a registered tournament's player
        // list has arrived, after which later replies no longer override the local choice. A user
        // id of 0 or below never matches.
        if (!FAutoRebuyTaken && user > 0 && Number(player, "userid") == user) {
            p->FAutoRebuy = Number(player, "autorebuy") == 1;
            RefreshButtons(*p);
        }
    }
    if (p->FRegistered)
        FAutoRebuyTaken = true;
    if (p->FLobbyForm) {
        p->FLobbyForm->FillPlayers(*p->FPlayers);
        p->FLobbyForm->FillTablePlayers(p->FSelectedTable, *p->FPlayers);
    }
    CountReply(*p);
}

void TTournamentModule::Run_GetProcesses(const pugi::xml_node &Node)
{
    if (!Check(Node, false))
        return;
    TTournamentProcess *p = ReplyTournament(Node);
    if (!p)
        return;
    // Table rows are keyed by "id" and sorted by "name". SelectTable is then called with the kept
    // FSelectedTable.
    LoadRows(*p->FTables, Node, "id");
    p->FTables->Sort(QStringLiteral("name"), true, true);
    if (p->FLobbyForm)
        p->FLobbyForm->FillTables(*p->FTables);
    SelectTable(p->FTournamentID, p->FSelectedTable);
    CountReply(*p);
}

// The content is not read; the reply only counts toward opening the lobby.
void TTournamentModule::Run_GetProcessPlayers(const pugi::xml_node &Node)
{
    if (!Check(Node, false))
        return;
    if (TTournamentProcess *p = ReplyTournament(Node))
        CountReply(*p);
}

void TTournamentModule::Run_Register(const pugi::xml_node &Node)
{
    RegistrationReply(Node, true);
}

void TTournamentModule::Run_Unregister(const pugi::xml_node &Node)
{
    RegistrationReply(Node, false);
}

void TTournamentModule::RegistrationReply(const pugi::xml_node &Node, bool Registered)
{
    // On failure the server's text is shown first, then the generic warning, and nothing else
    // changes.
    if (!Check(Node, true)) {
        Present(TMessagePresenter::Kind::Warning, QLatin1String(RegistrationFailedText), "Warning...");
        return;
    }
    TTournamentProcess *p = ReplyTournament(Node);
    if (!p)
        return;
    // Every open tournament's lists are asked for again, not just the one registered into.
    for (const auto &entry : FTournaments)
        RequestLists(entry.first);
    Present(TMessagePresenter::Kind::Info,
            (Registered ? QStringLiteral("You have successfully registered for ")
                        : QStringLiteral("You have successfully unregistered for ")) +
                p->FName,
            "Information...");
    p->FRegistered = Registered;
    RefreshButtons(*p);
}

void TTournamentModule::Run_Rebuy(const pugi::xml_node &Node)
{
    // The lobby window's add-on is enabled again whether the rebuy passed or not. The success text
    // uses FStartingChips, which is empty if neither an info nor a levels reply has supplied it.
    const bool passed = Check(Node, true);
    TTournamentProcess *p = ReplyTournament(Node);
    if (!p)
        return;
    if (passed) {
        Present(TMessagePresenter::Kind::Info,
                QStringLiteral("You added ") + p->FStartingChips + QStringLiteral(" chips for tournament."),
                "Information...");
    }
    // A refused rebuy leaves the button usable for another try.
    if (p->FLobbyForm)
        p->FLobbyForm->EnableAddOn();
}

void TTournamentModule::Run_GetLevelsInfo(const pugi::xml_node &Node)
{
    if (!Check(Node, false))
        return;
    TTournamentProcess *p = ReplyTournament(Node);
    if (!p)
        return;
    const int id = p->FTournamentID;
    // Overwritten even when the attribute is missing, in which case it becomes empty.
    p->FStartingChips = Text(Node, "startingchips");
    if (pugi::xml_node levels = Node.child("levels")) {
        // The levels are kept under the tournament's id and rebuilt from scratch. Rows are keyed
        // and placed 0, 1, 2… with "blinds", "ante" and "time".
        TDataList *item = p->FLevels->GetOrAddChild(id);
        item->Clear();
        item->SetChildCount(ElementCount(levels));
        int j = 0;
        for (pugi::xml_node level = levels.first_child(); level; level = level.next_sibling()) {
            if (level.type() != pugi::node_element)
                continue;
            TDataList *row = item->CreateChildAt(j, j);
            row->SetString(QStringLiteral("blinds"), Text(level, "blinds"));
            row->SetString(QStringLiteral("ante"), Text(level, "ante"));
            row->SetString(QStringLiteral("time"), Text(level, "time"));
            ++j;
        }
    }
    if (pugi::xml_node prizes = Node.child("prizes")) {
        for (pugi::xml_node prize = prizes.first_child(); prize; prize = prize.next_sibling()) {
            // Only the first prize named "Base Prize" is loaded; the break skips any later ones.
            if (prize.type() != pugi::node_element || Text(prize, "name") != QLatin1String("Base Prize"))
                continue;
            TDataList *item = p->FPrizes->GetOrAddChild(id);
            item->Clear();
            item->SetChildCount(ElementCount(prize));
            int k = 0;
            for (pugi::xml_node place = prize.first_child(); place; place = place.next_sibling()) {
                if (place.type() != pugi::node_element)
                    continue;
                item->CreateChildAt(k, k)->SetString(QStringLiteral("value"), Text(place, "value"));
                ++k;
            }
            break;
        }
    }
    // FindChild is passed as is, so levels or prizes that were never sent reach the window as
    // whatever FindChild returns for an absent id.
    if (p->FLobbyForm)
        p->FLobbyForm->ShowTournamentInfo(id, p->FStartingChips, p->FPrizes->FindChild(id),
                                          p->FLevels->FindChild(id));
}
