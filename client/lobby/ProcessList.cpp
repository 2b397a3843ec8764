/*
 * Holds the lobby's view of one subcategory's process list: borrowed pointers into its columns,
 * rows and details, the sort column and direction, the selected process, and the filter for
 * incoming server rows. Rebuild runs after the category tree changes. It repoints the lists,
 * settles the sort column, sorts the rows one currency block at a time and repairs the selection.
 * SortRange splits a range into runs (limit prefix, tournament state, table group) and sorts each
 * run on its own, so a later key never moves a row across an earlier key's boundary. The pointers
 * belong to the lobby's tree and are dropped through ForgetRows or ForgetLists.
 */
#include "lobby/ProcessList.h"

#include "core/TDataList.h"
#include "core/Variant.h"

#include <QString>

#include <algorithm>
#include <cstdint>

namespace cr {

namespace {

// Column attribute holding that column's direction; Rebuild and SortBy write and read it, so a
// column keeps its direction across rebuilds.
const QString SortAttribute = QStringLiteral("sort");
// Row attribute with the stake's limit text; SortRange compares it against a single space to tell
// fixed-limit rows from prefixed ones.
const QString StakePrefixAttribute = QStringLiteral("stakenopotlimit");

// Statistic ids double as attribute names for the sort calls, e.g. statistic 102 is sorted on
// attribute "102".
QString Stat(int ID)
{
    return QString::number(ID);
}

QString Text(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).value());
}

// Text to integer for values the lists show (a statistic the server fills freely):
// 0 when unreadable.
int LenientInteger(const QString &Value)
{
    // For example "12" gives 12 and "n/a" gives 0, so a bad value never stops the filter.
    std::int32_t value = 0;
    return Variant(Value).ToInteger(value) ? value : 0;
}

// A row's group id; false for rows without a readable one, which form no group.
bool GroupOf(const TDataList *Row, std::int32_t &Group)
{
    // A missing row, a null value, empty text or text ToInteger cannot read all give false.
    return Row && !Row->Value().IsNull() && !Row->Value().ToString().isEmpty() &&
           Row->Value().ToInteger(Group);
}

} // namespace

TDataList *ProcessList::Selected() const
{
    // Null while no list is shown, and also when the selected id is no longer among the rows.
    return FProcesses ? FProcesses->FindChild(FProcessID) : nullptr;
}

void ProcessList::Rebuild(TDataList *SubCategory, int SubCategoryID)
{
    // Clearing first means a subcategory lacking any of the three lists leaves no columns or rows,
    // while the old details stay; the selection then counts as lost.
    ForgetRows();
    bool selectionLost = true;
    if (SubCategory) {
        TDataList *columns = SubCategory->FindChild(ColumnsItem);
        TDataList *processes = SubCategory->FindChild(ProcessesItem);
        TDataList *infos = SubCategory->FindChild(ProcessInfosItem);
        if (columns && processes && infos) {
            FColumns = columns;
            FProcesses = processes;
            FProcessInfos = infos;
            selectionLost = !processes->FindChild(FProcessID);
        }
    }

    // A kept column gets its stored direction written back; otherwise the default column (start
    // time for Tourneys, else stakes, else the first column) starts ascending. Either way
    // FSortColumn and FSortAscending are read back from the column.
    if (FColumns && FColumns->ChildCount() > 0) {
        TDataList *column = FColumns->FindChild(FSortColumn);
        if (column) {
            column->SetBoolean(SortAttribute, FSortAscending);
        } else {
            column = FColumns->FindChild(SubCategoryID == TourneysID ? StatStartTime : StatStakes);
            if (!column)
                column = FColumns->GetChild(0);
            if (column)
                column->SetBoolean(SortAttribute, true);
        }
        if (column) {
            FSortColumn = column->ID();
            FSortAscending = column->GetBoolean(SortAttribute);
        }
    }
    if (FProcesses && FProcesses->ChildCount() > 0) {
        // Real-money tables first, then play money: each block sorted on its own by the
        // sort column, so play and real tables are never interleaved.
        const QString currency = QStringLiteral("currencyid");
        // The loop below needs rows of one currency to be adjacent; only the runs it finds are
        // then sorted by the sort column.
        FProcesses->Sort(currency, false, false);
        const int count = FProcesses->ChildCount();
        int blockStart = 0;
        // The loop runs to count so the last block is flushed. With currencies A,A,B,B,B: i=2
        // sorts rows 0..1, i=5 sorts rows 2..4.
        for (int i = 1; i <= count; ++i) {
            if (i < count && FProcesses->GetChild(i)->GetString(currency) ==
                                 FProcesses->GetChild(blockStart)->GetString(currency))
                continue;
            SortRange(blockStart, i - 1);
            blockStart = i;
        }
    }

    // A lost selection resets to id 0, which the next step turns into the first row.
    if (selectionLost) {
        FProcessIndex = 0;
        FProcessID = 0;
    }
    if (FProcessID == 0 && FProcesses && FProcesses->ChildCount() > 0) {
        if (const TDataList *first = FProcesses->GetChild(0))
            FProcessID = first->ID();
    }
    int row = -1;
    // FindChildIndex fills row only when the id is found; otherwise the index stays as it was.
    if (FProcesses && FProcesses->FindChildIndex(FProcessID, row))
        FProcessIndex = row;
}

void ProcessList::SortRange(int First, int Last)
{
    if (!FProcesses)
        return;
    if (FSortColumn == StatStakes) {
        // Fixed-limit stakes ("$1/$2") form the first block, the rows with a limit
        // prefix ("NL ", "PL ") follow, each block sorted by amount.
        FProcesses->SortRange(StakePrefixAttribute, true, false, First, Last);
        const QString space(QLatin1Char(' '));
        int prefixed = -1;
        // The prefix sort has put unprefixed rows first. Any prefix comparing greater than " "
        // counts, so empty or blank text does not. With rows 0..5 and the first prefix at row 3,
        // rows 0..2 and 3..5 are sorted apart.
        for (int i = std::max(First, 0); i <= Last && i < FProcesses->ChildCount(); ++i) {
            const TDataList *row = FProcesses->GetChild(i);
            if (row && QString::compare(row->GetString(StakePrefixAttribute), space) > 0) {
                prefixed = i;
                break;
            }
        }
        // When prefixed is -1 (no prefix) or equals First (all prefixed), there is one block and
        // the whole range is sorted.
        if (prefixed > First) {
            SortStakeRange(First, prefixed - 1);
            SortStakeRange(prefixed, Last);
        } else {
            SortStakeRange(First, Last);
        }
    } else if (FSortColumn == StatStartTime) {
        // By state, then by start time within each run of one state text.
        FProcesses->SortRange(QStringLiteral("tournamentstateid"), true, false, First, Last);
        const QString state = Stat(StatTournamentState);
        int runStart = First;
        // i goes one past Last, where row is null, so the final run is sorted too. An empty range
        // (Last < First) makes no pass.
        for (int i = First + 1; i <= Last + 1; ++i) {
            const TDataList *start = FProcesses->GetChild(runStart);
            const TDataList *row = i <= Last ? FProcesses->GetChild(i) : nullptr;
            if (row && start && row->GetString(state) == start->GetString(state))
                continue;
            FProcesses->SortRange(Stat(StatStartTime), FSortAscending, false, runStart, i - 1, true);
            runStart = i;
        }
    } else {
        FProcesses->SortRange(Stat(FSortColumn), FSortAscending, false, First, Last);
    }
}

void ProcessList::SortStakeRange(int First, int Last)
{
    // Amount order first. The player sort below then only reorders rows inside one group run.
    FProcesses->SortRange(Stat(StatStakes), FSortAscending, true, First, Last);
    // Within a run of like tables (one group) the fullest comes first.
    int runStart = First;
    // A row without a readable group ends the run at once, so it sorts alone. Groups 7,7,none,9
    // give the runs 0..1, 2 and 3.
    for (int i = First + 1; i <= Last + 1; ++i) {
        std::int32_t startGroup = 0, group = 0;
        const bool startGrouped = GroupOf(FProcesses->GetChild(runStart), startGroup);
        if (i <= Last && startGrouped && GroupOf(FProcesses->GetChild(i), group) && group == startGroup)
            continue;
        FProcesses->SortRange(Stat(StatPlayers), false, true, runStart, i - 1);
        runStart = i;
    }
}

bool ProcessList::SortBy(int StatID)
{
    TDataList *column = FColumns ? FColumns->FindChild(StatID) : nullptr;
    if (!column)
        return false;
    // Clicking the sorted column flips its stored direction, e.g. stakes ascending becomes
    // descending; any other column starts ascending.
    FSortAscending = StatID == FSortColumn ? !column->GetBoolean(SortAttribute) : true;
    column->SetBoolean(SortAttribute, FSortAscending);
    FSortColumn = StatID;
    return true;
}

void ProcessList::Select(int ID, int Row)
{
    FProcessID = ID;
    FProcessIndex = Row;
}

bool ProcessList::PassesFilter(const TDataList &Settings, const pugi::xml_node &Process) const
{
    // Tournament rows are judged only by the value of entry id 205, the tournament state.
    if (FTournamentFilter) {
        QString state;
        for (pugi::xml_node entry = Process.first_child(); entry; entry = entry.next_sibling()) {
            if (entry.type() == pugi::node_element && Text(entry, "id") == QLatin1String("205")) {
                state = Text(entry, "value");
                break;
            }
        }
        // A row without that entry has an empty state and passes unless another test below hides
        // it.
        if (state == QLatin1String("Stopped"))
            return false;
        if (Settings.GetBoolean(QStringLiteral("HideCompletedTournament")) &&
            state == QLatin1String("Completed"))
            return false;
        if (Settings.GetBoolean(QStringLiteral("HideRunningTournamens")) && state == QLatin1String("Running"))
            return false;
        return true;
    }

    // Entries 108 and 2 are the seat and player counts; missing ones stay 0.
    int seats = 0, players = 0;
    for (pugi::xml_node entry = Process.first_child(); entry; entry = entry.next_sibling()) {
        if (entry.type() != pugi::node_element)
            continue;
        const QString id = Text(entry, "id");
        if (id == QLatin1String("108"))
            seats = LenientInteger(Text(entry, "value"));
        else if (id == QLatin1String("2"))
            players = LenientInteger(Text(entry, "value"));
    }
    // A row without a currencyid is never shown.
    if (Process.attribute("currencyid").empty())
        return false;
    switch (LenientInteger(Text(Process, "currencyid"))) {
    case 2:
        return true;
    case 4:
        return false;
    default:
        // Rows that lack both counts read 0 seats and 0 players, so they count as full and hide
        // when HideFullTables is set.
        return !(Settings.GetBoolean(QStringLiteral("HideFullTables")) && seats == players);
    }
}

} // namespace cr
