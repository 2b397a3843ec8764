#pragma once

#include "core/TEventSlot.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <pugixml.hpp>

#include <functional>
#include <memory>

class TDataList;
class TGameProcess;

namespace cr {

// The player's places on the server's waiting lists: asking about a table's list,
// joining one table or the first table of a group with enough players, leaving, and the
// server's seat offer with its time-out. It keeps a local record of the tables the
// player waits for and tells every open table whether the player waits there and
// whether he may sit down now. The join and offer windows register in its slots.
class WaitingLists : public QObject {
    Q_OBJECT
public:
    struct Requests {
        std::function<bool(int ProcessID)> GetInfo;
        std::function<bool(int ProcessID, int GroupID, int PlayersCount)> Register;
        std::function<bool(int ProcessID, int GroupID)> Unregister;
        std::function<bool(int ProcessID, const QString &Reason)> Decline;
    };

    // Joins the global process module (view messages, server replies, the status in the
    // start sequence) and the lobby module's waiting-list command.
    explicit WaitingLists(QObject *Parent = nullptr);
    ~WaitingLists() override;

    void SetRequests(Requests Senders) { FRequests = std::move(Senders); }

    // The lobby's command for its selected table.
    void ShowLobbyWaitingList();
    void RequestWaitingListInfo(int ProcessID);
    void RegisterWaitingList(int ProcessID, int GroupID, int PlayersCount);
    void SendWaitingListStatus(TGameProcess &Process);
    QString WaitingListStatusXML(const TGameProcess &Process) const;
    void LeaveWaitingList(int ProcessID);
    void AcceptSeat();
    void DeclineSeat();

    // Server replies and pushes.
    void Run_GetWaitingListInfo(const pugi::xml_node &Node);
    void Run_RegisterWaitingList(const pugi::xml_node &Node);
    void Run_UnregisterWaitingList(const pugi::xml_node &Node);
    void Run_TakePlaceWaitingList(const pugi::xml_node &Node);
    void Run_CancelWaitingList(const pugi::xml_node &Node);
    // View messages.
    void View_WaitingList(TGameProcess &Process, const pugi::xml_node &Node);
    void View_WaitingListStatus(TGameProcess &Process, const pugi::xml_node &Node);
    void View_SitDown(TGameProcess &Process, const pugi::xml_node &Node);

    // Named timer handler: the offer ran out.
    void WaitingListTimeOutTimerTimer();

    const TDataList &Lists() const { return *FWaitingLists; }
    bool Waiting(int ProcessID) const;
    int OfferedProcessID() const { return FOfferedProcessID; }
    QTimer &WaitingListTimeOutTimer() { return FWaitingListTimeOutTimer; }

    // The join window: process id, group id, process name, players waiting before you.
    TEventSlot<int, int, QString, int> OnWaitingListJoinShow;
    // The offer window: its text and the seconds to claim the seat.
    TEventSlot<QString, int> OnTakePlaceShow;
    TEventSlot<> OnTakePlaceClosed;
    TEventSlot<> OnTakePlaceAccepted;

    static const QString UnavailableText;

private:
    void Guarded(const char *Operation, const std::function<void()> &Body) const;
    bool Logged() const;
    void Remember(int ProcessID);
    void SendStatusIfOpen(int ProcessID);

    std::unique_ptr<TDataList> FWaitingLists;
    int FOfferedProcessID = 0;
    QTimer FWaitingListTimeOutTimer;
    Requests FRequests;
};

} // namespace cr

// The client's waiting lists (null outside their lifetime).
extern cr::WaitingLists *WaitingListsModule;
