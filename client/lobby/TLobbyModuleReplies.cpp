// The lobby module's reply handlers: statistics, categories, process lists, pushed
// process changes, details, leader board, summary and the support-message answer.
#include "lobby/TLobbyModule.h"

#include "core/ResultText.h"
#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TMessagePresenter.h"
#include "core/Variant.h"

#include <array>
#include <utility>

namespace {

// The three item ids under a sub category; setUp creates all three so later replies can find them
// with FindChild.
constexpr int ColumnsItem = cr::ProcessList::ColumnsItem;
constexpr int ProcessesItem = cr::ProcessList::ProcessesItem;
constexpr int ProcessInfosItem = cr::ProcessList::ProcessInfosItem;

// A missing attribute reads as an empty string.
QString Text(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).value());
}

// True when the attribute is present, even if its value is empty.
bool Has(const pugi::xml_node &Node, const char *Name)
{
    return !Node.attribute(Name).empty();
}

// An integer the reply must carry; a missing or unreadable one abandons the reply.
int RequiredInteger(const pugi::xml_node &Node, const char *Name)
{
    // The thrown ConversionError is not caught in this file; it leaves the Run_ handler, and
    // BuildChildren removes half-built slots on the way out.
    std::int32_t value = 0;
    if (!Has(Node, Name) || !cr::Variant(Text(Node, Name)).ToInteger(value))
        throw cr::ConversionError(std::string("lobby reply without a numeric ") + Name);
    return value;
}

// An integer the reply may leave out (Default then); present, it must read as one.
int OptionalInteger(const pugi::xml_node &Node, const char *Name, int Default)
{
    // A present but unreadable value throws rather than falling back to Default.
    return Has(Node, Name) ? RequiredInteger(Node, Name) : Default;
}

// Text to integer for values the lists show (a statistic the server fills freely):
// 0 when unreadable.
int LenientInteger(const QString &Value)
{
    std::int32_t value = 0;
    // Example: "abc" gives 0 instead of abandoning the reply.
    return cr::Variant(Value).ToInteger(value) ? value : 0;
}

bool Accepted(const pugi::xml_node &Node)
{
    // Handlers that check this ignore every reply whose result code is not 0.
    return cr::ReplyResultCode(Node) == 0;
}

int ElementCount(const pugi::xml_node &Node)
{
    // Counts element children only, skipping text and comment nodes, so it matches the number of
    // items ForEachElement will visit when slots are sized ahead of filling.
    int count = 0;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling())
        count += child.type() == pugi::node_element ? 1 : 0;
    return count;
}

template <typename Visit> void ForEachElement(const pugi::xml_node &Node, Visit &&Each)
{
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element)
            Each(child);
    }
}

// A reply that failed half way leaves empty slots behind SetChildCount; they are
// removed so every reader sees whole items only.
void DropEmptySlots(TDataList &List)
{
    // Runs backwards so deleting a slot does not shift the indices still to be visited.
    for (int i = List.ChildCount() - 1; i >= 0; --i) {
        if (!List.GetChild(i))
            List.DeleteChild(i);
    }
}

template <typename Build> void BuildChildren(TDataList &List, Build &&Run)
{
    // Removes the empty slots and rethrows, so the reply is still abandoned; when nested, the
    // inner list is tidied first and then each outer one.
    try {
        Run();
    } catch (...) {
        DropEmptySlots(List);
        throw;
    }
}

QString GameName(int GameTypeID)
{
    static const std::array<const char *, 5> Names{"Hold'em", "Omaha", "Omaha Hi/Lo", "7 Stud",
                                                   "7 Stud Hi/Lo"};
    // Game type ids 1 to 5 map in order, so 3 gives "Omaha Hi/Lo"; any other id gives an empty
    // name.
    return GameTypeID >= 1 && GameTypeID <= 5 ? QString::fromUtf8(Names[GameTypeID - 1]) : QString();
}

int TournamentStateID(const QString &State)
{
    static const std::array<const char *, 8> States{"Registering",    "Running", "Announced",
                                                    "Completed",      "Closed",  "Break started",
                                                    "Pause by admin", "Stopped"};
    // The result is the 1-based position in States: "Running" gives 2, "Stopped" gives 8, and an
    // unknown or empty text gives 0.
    for (size_t i = 0; i < States.size(); ++i) {
        if (State == QLatin1String(States[i]))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// Entrants of a tournament: the count before "of" in "12 of 100", or a plain number.
int Entrants(const QString &Text)
{
    // Example: in "12 of 100", "of" is found at 3 and left(2) gives "12", so the result is 12;
    // with no "of", or "of" at the very start, the whole text is read, and text that reads as no
    // integer throws.
    const int of = Text.indexOf(QLatin1String("of"));
    QString count = of > 0 ? Text.left(of - 1) : QString();
    if (count.isEmpty())
        count = Text;
    std::int32_t value = 0;
    if (!cr::Variant(count).ToInteger(value))
        throw cr::ConversionError("entrants text without a number");
    return value;
}

// Copies the statistic entries of a process element into attributes 0..m-1 of Row and
// returns the stake prefix: the first three characters of a stakes text without "/"
// ("NL ", "PL "), a single space otherwise.
QString CopyEntries(TDataList &Row, const pugi::xml_node &Process)
{
    // Stays a single space unless a "102" entry without "/" is found.
    QString prefix(QLatin1Char(' '));
    int j = 0;
    ForEachElement(Process, [&](const pugi::xml_node &Entry) {
        // Entry ids are lowercased and become attribute names 0 to m-1 in element order; j counts
        // elements only, so it matches the ElementCount the caller sized with.
        const QString name = Text(Entry, "id").toLower();
        const QString value = Text(Entry, "value");
        Row.SetAttributeName(j, name);
        Row.SetAttributeValue(j, value);
        // Example: "NL 200" gives the prefix "NL ", while "1/2" keeps the single space.
        if (name == QLatin1String("102") && !value.contains(QLatin1Char('/')))
            prefix = value.left(3);
        ++j;
    });
    return prefix;
}

QString StakePrefixAttribute()
{
    // One name shared by BuildProcess, Run_CreateProcess and Run_UpdateProcess for the stake
    // prefix attribute.
    return QStringLiteral("stakenopotlimit");
}

QString UnnamedProcess(bool Tournament, int ID)
{
    // Example: table 17 without a name is shown as "Table #17".
    return (Tournament ? QStringLiteral("Tournament #") : QStringLiteral("Table #")) + QString::number(ID);
}

cr::Variant GroupID(const pugi::xml_node &Process)
{
    // A missing groupid gives a null value, not an empty string.
    return Has(Process, "groupid") ? cr::Variant(Text(Process, "groupid")) : cr::Variant::Null();
}

} // namespace

void TLobbyModule::Run_GetStats(const pugi::xml_node &Node)
{
    if (!Accepted(Node))
        return;
    // Slots are sized by the element count and filled by position, each statistic under its own
    // id.
    FStats->SetChildCount(ElementCount(Node));
    BuildChildren(*FStats, [&] {
        int position = 0;
        ForEachElement(Node, [&](const pugi::xml_node &Element) {
            TDataList *stat = FStats->CreateChildAt(RequiredInteger(Element, "id"), position++);
            stat->SetName(Text(Element, "name"));
            stat->SetValue(Text(Element, "propertyid"));
        });
    });
    SyncStep();
}

void TLobbyModule::Run_GetCategories(const pugi::xml_node &Node)
{
    if (!Accepted(Node))
        return;
    // The tree is cleared and the process list is told to forget its lists before the category
    // tree is rebuilt.
    FCategories->Clear();
    FList.ForgetLists();
    FCategories->SetChildCount(ElementCount(Node));

    // Every sub category starts with zero counters and its columns, processes and process infos
    // children.
    const auto setUp = [](TDataList &Sub, const QString &Name) {
        Sub.SetName(Name);
        Sub.SetInteger(QStringLiteral("playercount"), 0);
        Sub.SetInteger(QStringLiteral("processcount"), 0);
        Sub.GetOrAddChild(ColumnsItem);
        Sub.GetOrAddChild(ProcessesItem);
        Sub.GetOrAddChild(ProcessInfosItem);
    };
    BuildChildren(*FCategories, [&] {
        int position = 0;
        ForEachElement(Node, [&](const pugi::xml_node &Element) {
            TDataList *category = FCategories->CreateChildAt(RequiredInteger(Element, "id"), position++);
            category->SetName(Text(Element, "name"));
            const int subs = ElementCount(Element);
            // Two slots beyond the server's sub categories: positions subs and subs+1 hold the
            // sit-and-go and tourney lists, which follow the server's own.
            category->SetChildCount(subs + 2);
            BuildChildren(*category, [&] {
                int k = 0;
                ForEachElement(Element, [&](const pugi::xml_node &SubElement) {
                    setUp(*category->CreateChildAt(RequiredInteger(SubElement, "id"), k++),
                          Text(SubElement, "name"));
                });
            });
            // Reached only when the inner build succeeded; an exception skips both fixed lists.
            setUp(*category->CreateChildAt(SitAndGoID, subs), QStringLiteral("Sit && Go's"));
            setUp(*category->CreateChildAt(TourneysID, subs + 1), QStringLiteral("Tourneys"));
        });
    });
    SyncStep();
    ApplyCategories();
}

int TLobbyModule::BuildProcess(TDataList &Processes, int Position, const pugi::xml_node &Process,
                               int SubCategoryID)
{
    // A process without a readable id abandons the whole reply.
    const int id = RequiredInteger(Process, "id");
    TDataList *row = Processes.CreateChildAt(id, Position);
    const int m = ElementCount(Process);
    // m copied entries plus the 8 client attributes; SetChildCount(0) empties a row object that
    // already had children.
    row->SetAttributeCount(m + 8);
    row->SetChildCount(0);
    QString name = Text(Process, "name");
    if (name.isEmpty())
        name = UnnamedProcess(SubCategoryID == TourneysID || SubCategoryID == SitAndGoID, id);
    row->SetName(name);
    row->SetValue(GroupID(Process));
    const QString prefix = CopyEntries(*row, Process);

    // What the client adds; a statistic the server sent under the same name comes
    // first and wins every lookup.
    const std::array<std::pair<const char *, cr::Variant>, 8> added{{
        {"tournamentstateid", 0},
        {"200", id},
        {"108", OptionalInteger(Process, "chairscount", 0)},
        {"202", GameName(OptionalInteger(Process, "gametypeid", 0))},
        {"actiondispatcherid", OptionalInteger(Process, "actiondispatcherid", 0)},
        {"stakenopotlimit", prefix},
        {"1", name},
        {"currencyid", Text(Process, "currencyid")},
    }};
    for (int k = 0; k < 8; ++k) {
        row->SetAttributeName(m + k, QLatin1String(added[k].first));
        row->SetAttributeValue(m + k, added[k].second);
    }
    // Slot m is "tournamentstateid"; it is overwritten with the state read from entry "205", so
    // "Running" there gives 2.
    row->SetAttributeValue(m, TournamentStateID(row->GetString(QStringLiteral("205"))));

    // Players are entry "2" plus the entrants of "206"; example: 3 and "12 of 100" give 15, and an
    // unreadable "206" throws.
    int players = row->GetInteger(QStringLiteral("2"));
    const QString entrants = row->GetString(QStringLiteral("206"));
    if (!entrants.isEmpty())
        players += Entrants(entrants);
    return players;
}

void TLobbyModule::Run_GetProcesses(const pugi::xml_node &Node)
{
    if (!Accepted(Node))
        return;
    // subcategoryid wins; otherwise kind "2" means sit-and-go and any other kind tourneys; with
    // neither, target stays 0.
    int target = 0;
    if (Has(Node, "subcategoryid"))
        target = RequiredInteger(Node, "subcategoryid");
    else if (Has(Node, "kind"))
        target = Text(Node, "kind") == QLatin1String("2") ? SitAndGoID : TourneysID;
    TDataList *category = CurrentCategory();
    TDataList *sub = category ? category->FindChild(target) : nullptr;
    if (!sub)
        return;
    // Only a reply for the shown sub category resets and rebuilds the visible list.
    const bool current = target == FSubCategoryID;
    if (current)
        FList.ForgetRows();

    // Parts are handled in reply order; elements named other than columns or processes are
    // ignored.
    ForEachElement(Node, [&](const pugi::xml_node &Part) {
        const QString part = QString::fromUtf8(Part.name()).toLower();
        if (part == QLatin1String("columns")) {
            TDataList *columns = sub->GetOrAddChild(ColumnsItem);
            columns->SetAttributeCount(0);
            columns->SetChildCount(ElementCount(Part));
            BuildChildren(*columns, [&] {
                int k = 0;
                ForEachElement(Part, [&](const pugi::xml_node &Column) {
                    const int s = RequiredInteger(Column, "id");
                    TDataList *column = columns->CreateChildAt(s, k++);
                    // A column takes the name and value of the statistic with the same id, so the
                    // statistics reply has to be in first; an unknown id gets its own number as
                    // name and the value 4.
                    if (const TDataList *stat = FStats->FindChild(s)) {
                        column->SetName(stat->Name());
                        column->SetValue(stat->Value());
                    } else {
                        column->SetName(QString::number(s));
                        column->SetValue(4);
                    }
                    // An unreadable order reads as 0; columns are sorted by it once all are built.
                    column->SetInteger(QStringLiteral("order"), LenientInteger(Text(Column, "order")));
                });
            });
            columns->Sort(QStringLiteral("order"), true, true);
        } else if (part == QLatin1String("processes")) {
            TDataList *processes = sub->GetOrAddChild(ProcessesItem);
            // A first pass counts filtered processes to size the slots and a second builds them,
            // so PassesFilter has to give the same answer both times for positions to stay within
            // the slots.
            int passing = 0;
            ForEachElement(Part, [&](const pugi::xml_node &Process) {
                passing += FList.PassesFilter(Settings(), Process) ? 1 : 0;
            });
            processes->SetChildCount(passing);
            int active = 0, players = 0;
            BuildChildren(*processes, [&] {
                int position = 0;
                ForEachElement(Part, [&](const pugi::xml_node &Process) {
                    if (!FList.PassesFilter(Settings(), Process))
                        return;
                    const int count = BuildProcess(*processes, position++, Process, target);
                    // Only a process with a positive player count adds to the active count and the
                    // players.
                    if (count > 0) {
                        ++active;
                        players += count;
                    }
                });
            });
            // Totals the server sends replace the counts worked out above.
            if (Has(Node, "activaplayerscount"))
                players = RequiredInteger(Node, "activaplayerscount");
            if (Has(Node, "activetournamentscount"))
                active = RequiredInteger(Node, "activetournamentscount");
            sub->SetInteger(QStringLiteral("playercount"), players);
            sub->SetInteger(QStringLiteral("processcount"), active);
        }
    });

    // The shown list is rebuilt once, after all parts are in.
    if (current)
        RebuildProcessList();
    SyncStep();
}

void TLobbyModule::Run_CreateProcess(const pugi::xml_node &Node)
{
    if (!Accepted(Node))
        return;
    const int subID = RequiredInteger(Node, "subcategoryid");
    TDataList *category = CurrentCategory();
    TDataList *sub = category ? category->FindChild(subID) : nullptr;
    TDataList *processes = sub ? sub->FindChild(ProcessesItem) : nullptr;
    if (!processes)
        return;
    const int id = RequiredInteger(Node, "processid");
    // A repeated create for the same id reuses its row; SetAttributeCount and SetChildCount reset
    // it.
    TDataList *row = processes->GetOrAddChild(id);
    const int m = ElementCount(Node);
    // m entries plus three: stake prefix, name under "1" and currencyid; unlike BuildProcess, no
    // tournament state, seat count or game name is added.
    row->SetAttributeCount(m + 3);
    row->SetChildCount(0);
    QString name = Text(Node, "name");
    // Only the tourney list names an unnamed row "Tournament #"; every other list, sit-and-go
    // included, gets "Table #".
    if (name.isEmpty())
        name = UnnamedProcess(subID == TourneysID, id);
    row->SetName(name);
    row->SetValue(GroupID(Node));
    const QString prefix = CopyEntries(*row, Node);
    row->SetAttributeName(m, StakePrefixAttribute());
    row->SetAttributeValue(m, prefix);
    row->SetAttributeName(m + 1, QStringLiteral("1"));
    row->SetAttributeValue(m + 1, name);
    row->SetAttributeName(m + 2, QStringLiteral("currencyid"));
    row->SetAttributeValue(m + 2, Text(Node, "currencyid"));
    if (subID == FSubCategoryID)
        RebuildProcessList();
}

// A push without subcategoryid is taken for the shown list; null when the category, sub category
// or process item is missing.
TDataList *TLobbyModule::PushTarget(const pugi::xml_node &Node, int &SubCategoryID) const
{
    // A push names its list; one for another list than the shown one must not touch a
    // shown row that happens to carry the same id.
    SubCategoryID = Has(Node, "subcategoryid") ? RequiredInteger(Node, "subcategoryid") : FSubCategoryID;
    TDataList *category = CurrentCategory();
    TDataList *sub = category ? category->FindChild(SubCategoryID) : nullptr;
    return sub ? sub->FindChild(ProcessesItem) : nullptr;
}

void TLobbyModule::Run_DeleteProcess(const pugi::xml_node &Node)
{
    if (!Accepted(Node))
        return;
    int subID = 0;
    TDataList *processes = PushTarget(Node, subID);
    // Without a processid nothing is deleted, yet the shown list is still rebuilt when the push
    // names it.
    if (processes && Has(Node, "processid"))
        processes->DeleteChildByID(RequiredInteger(Node, "processid"));
    if (subID == FSubCategoryID)
        RebuildProcessList();
}

void TLobbyModule::Run_UpdateProcess(const pugi::xml_node &Node)
{
    if (!Accepted(Node))
        return;
    int subID = 0;
    TDataList *processes = PushTarget(Node, subID);
    TDataList *row = processes ? processes->FindChild(RequiredInteger(Node, "processid")) : nullptr;
    if (!row)
        return;
    TDataList *sub = processes->Parent();
    const QString playerCount = QStringLiteral("playercount");
    const QString processCount = QStringLiteral("processcount");
    // A "12 of 100" entrants text reads as 0 here, as the list counters always did.
    const auto count = [row] {
        return row->GetInteger(QStringLiteral("2")) + row->GetInteger(QStringLiteral("206"));
    };

    // The row's share leaves the counters before the entries change and returns after; example: 5
    // players before and 7 after raise playercount by 2 and leave processcount as it was.
    const int before = count();
    if (before > 0) {
        sub->SetInteger(playerCount, sub->GetInteger(playerCount) - before);
        sub->SetInteger(processCount, sub->GetInteger(processCount) - 1);
    }
    ForEachElement(
        Node, [&](const pugi::xml_node &Entry) { row->SetString(Text(Entry, "id"), Text(Entry, "value")); });
    const QString stakes = row->GetString(QStringLiteral("102"));
    // The prefix follows the updated "102": a stakes text with "/" gives an empty string, any
    // other its first three characters.
    row->SetString(StakePrefixAttribute(), stakes.contains(QLatin1Char('/')) ? QString() : stakes.left(3));
    const int after = count();
    if (after > 0) {
        sub->SetInteger(playerCount, sub->GetInteger(playerCount) + after);
        sub->SetInteger(processCount, sub->GetInteger(processCount) + 1);
    }
    if (subID == FSubCategoryID)
        RebuildProcessList();
}

void TLobbyModule::Run_GetProcessInfo(const pugi::xml_node &Node)
{
    if (!Accepted(Node))
        return;
    TDataList *sub = CurrentSubCategory();
    TDataList *infos = sub ? sub->FindChild(ProcessInfosItem) : nullptr;
    if (!infos)
        return;
    const int id = RequiredInteger(Node, "processid");
    // Repeated details for the same process replace the earlier lines.
    TDataList *item = infos->GetOrAddChild(id);
    item->Clear();
    // Lines are placed by position, so a group of more than 99 entries loses none even
    // though its line ids then meet the next group's.
    int lines = 0;
    // One line per group plus one per entry; groups of 2 and 3 entries need 7 slots.
    ForEachElement(Node, [&](const pugi::xml_node &Group) { lines += 1 + ElementCount(Group); });
    item->SetChildCount(lines);
    BuildChildren(*item, [&] {
        int position = 0, g = 0;
        ForEachElement(Node, [&](const pugi::xml_node &Group) {
            ++g;
            // Group g has id g*100 and its k-th entry g*100+k, so the third entry of the second
            // group is 203.
            TDataList *group = item->CreateChildAt(g * 100, position++);
            group->SetName(Text(Group, "name"));
            group->SetString(QStringLiteral("value"), Text(Group, "value"));
            group->SetBoolean(QStringLiteral("isgroup"), true);
            int k = 0;
            ForEachElement(Group, [&](const pugi::xml_node &Entry) {
                TDataList *line = item->CreateChildAt(g * 100 + ++k, position++);
                line->SetName(Text(Entry, "name"));
                line->SetString(QStringLiteral("city"), Text(Entry, "city"));
                line->SetString(QStringLiteral("value"), Text(Entry, "value"));
                line->SetBoolean(QStringLiteral("isgroup"), false);
                // Servers that name the player's id let the details show note labels.
                if (Entry.attribute("userid"))
                    line->SetInteger(QStringLiteral("userid"), Entry.attribute("userid").as_int());
            });
        });
    });
    // Only details of the selected process raise the notification.
    if (id == FList.ProcessID())
        Notify(OnProcessInfoChanged);
}

void TLobbyModule::Run_GetTournamentInfo(const pugi::xml_node &Node)
{
    if (!Accepted(Node))
        return;
    // Kind "2" means the sit-and-go list; any other kind the tourney list.
    const int subID = Text(Node, "kind") == QLatin1String("2") ? SitAndGoID : TourneysID;
    TDataList *category = CurrentCategory();
    TDataList *sub = category ? category->FindChild(subID) : nullptr;
    TDataList *infos = sub ? sub->FindChild(ProcessInfosItem) : nullptr;
    if (!infos)
        return;
    const int id = RequiredInteger(Node, "tournamentid");
    TDataList *item = infos->GetOrAddChild(id);
    item->Clear();
    item->SetChildCount(ElementCount(Node));
    BuildChildren(*item, [&] {
        int i = 0;
        ForEachElement(Node, [&](const pugi::xml_node &Element) {
            // Line ids start at 1 while positions start at 0.
            TDataList *line = item->CreateChildAt(i + 1, i);
            ++i;
            line->SetName(Text(Element, "value"));
            line->SetBoolean(QStringLiteral("isgroup"), true);
            const bool satellite = Has(Element, "mastertournamentid");
            line->SetBoolean(QStringLiteral("issatellited"), satellite);
            // With several satellite lines, the master id of the last one stays on the item.
            if (satellite)
                item->SetString(QStringLiteral("mastertournamentid"), Text(Element, "mastertournamentid"));
        });
    });
    // A table of the shown list may carry the same id as the tournament.
    if (id == FList.ProcessID() && subID == FSubCategoryID)
        Notify(OnProcessInfoChanged);
}

void TLobbyModule::Run_GetLeaderBoard(const pugi::xml_node &Node)
{
    // No result-code check; the whole node goes to the leader board, and the form is shown after
    // it is loaded.
    FLeaderBoard.Load(Node);
    FLinks.ShowLeaderBoardForm();
}

void TLobbyModule::Run_GetLeaderPoints(const pugi::xml_node &Node)
{
    // Only the message of the first element child is shown; with none, nothing appears.
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Info, Text(child, "message"),
                                       QStringLiteral("Information..."));
        return;
    }
}

void TLobbyModule::Run_UpdateSummary(const pugi::xml_node &Node)
{
    // No result-code check; a missing "processes" throws after FPlayersCount has already changed,
    // and no notification follows.
    FPlayersCount = RequiredInteger(Node, "players");
    FProcessesCount = RequiredInteger(Node, "processes");
    FServerTime = Text(Node, "servertime");
    FServerLongDateTime = Text(Node, "serverlongdatetime");
    Notify(OnSummaryChanged);
}

void TLobbyModule::Run_CustomSupport(const pugi::xml_node &Node)
{
    // Any result code other than 0 counts as failed.
    if (Accepted(Node))
        OnCustomSupportSent();
    else
        OnCustomSupportFailed();
}
