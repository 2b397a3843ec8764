#pragma once

#include <pugixml.hpp>

class TDataList;

namespace cr {

// The lobby's process list: the shown subcategory's columns, processes (one row each) and
// process details, the order of the rows and the selected row, and the filter that decides
// which processes of a server list the lobby keeps.
//
// The rows are sorted real money first, then play money, each block on its own by the sort
// column: stakes sort fixed-limit tables before the ones with a limit prefix ("NL ", "PL "),
// each by amount, and within a group of like tables the fullest first; the start-time
// column sorts by tournament state, then by start time within each state.
class ProcessList {
public:
    // Children 1, 2 and 3 of a subcategory: its columns, processes and details.
    static constexpr int ColumnsItem = 1;
    static constexpr int ProcessesItem = 2;
    static constexpr int ProcessInfosItem = 3;
    // The tournament subcategories and the statistics the order reads.
    static constexpr int TourneysID = -7;
    static constexpr int SitAndGoID = -8;
    static constexpr int StatPlayers = 2;
    static constexpr int StatStakes = 102;
    static constexpr int StatStartTime = 201;
    static constexpr int StatTournamentState = 205;

    // Points at SubCategory's lists (none without it), chooses the sort column (the one
    // asked for when the list has it, else the list's default), sorts the rows and keeps
    // the selection, or selects the first row when the selected process is gone.
    void Rebuild(TDataList *SubCategory, int SubCategoryID);
    // Sorts rows First..Last by the sort column.
    void SortRange(int First, int Last);
    // Sorts by StatID next: the same column turns its direction, another starts ascending.
    // False when the shown list has no such column.
    bool SortBy(int StatID);
    void Select(int ID, int Row);
    void SetProcessID(int ID) { FProcessID = ID; }
    // Forgets the shown list (its tree is being rebuilt or goes away).
    void ForgetLists() { FColumns = FProcesses = FProcessInfos = nullptr; }
    // Forgets the columns and rows only: the details stay readable until new ones arrive.
    void ForgetRows() { FColumns = FProcesses = nullptr; }

    // Whether a process of a server list is shown: with the tournament filter, stopped
    // tournaments never and completed or running ones unless hidden by the settings; else
    // real-money tables always, currency 4 never, the others unless full and hidden.
    bool PassesFilter(const TDataList &Settings, const pugi::xml_node &Process) const;
    void SetTournamentFilter(bool On) { FTournamentFilter = On; }
    bool TournamentFilter() const { return FTournamentFilter; }

    TDataList *Columns() const { return FColumns; }
    TDataList *Processes() const { return FProcesses; }
    TDataList *ProcessInfos() const { return FProcessInfos; }
    // The selected process's row, or null.
    TDataList *Selected() const;
    int ProcessID() const { return FProcessID; }
    int ProcessIndex() const { return FProcessIndex; }
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }

private:
    void SortStakeRange(int First, int Last);

    TDataList *FColumns = nullptr;
    TDataList *FProcesses = nullptr;
    TDataList *FProcessInfos = nullptr;
    int FProcessID = 0;
    int FProcessIndex = 0;
    int FSortColumn = StatStakes;
    bool FSortAscending = false;
    bool FTournamentFilter = false;
};

} // namespace cr
