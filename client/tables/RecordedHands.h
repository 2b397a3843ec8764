#pragma once

#include "core/TDataList.h"
#include "core/TEventSlot.h"

#include <QObject>
#include <QString>

#include <functional>

#include <pugixml.hpp>

class TGameProcess;

namespace cr {

// The hands the player can watch again: the last ten hands the table views reported
// (FPreviousHands, kept in "PreviousHands.xml" in the data folder), the ten recorded
// slots kept in step with the server, the content of a hand fetched from the server,
// replays opened as recorded-hand processes, and hand-history requests.
class RecordedHands : public QObject {
    Q_OBJECT
public:
    // The requests this part sends; by default the parser's.
    struct Requests {
        std::function<bool(const TDataList &Slots)> SaveRecordedHands;
        std::function<bool(int Order, int HandID, const QString &Comment)> CheckHandID;
        std::function<bool(int HandID)> GetRecordedHandHistory;
        std::function<bool(int LastHands, int HandID, int Direction)> RequestHandHistory;
    };
    // What it needs of other modules (set from the globals when they exist).
    struct Links {
        std::function<bool()> Logged;
        std::function<void(std::function<void()>)> SetAfterLoginAction;
        std::function<void()> ShowLogin;
        std::function<void(int ProcessID, int HandID, const QString &InitXML, const QString &SubcategoryName,
                           const QString &ProcessName)>
            OpenRecordedHand;
    };

    explicit RecordedHands(QObject *parent = nullptr);
    // Saves the previous hands.
    ~RecordedHands() override;

    void SetRequests(Requests Senders) { FRequests = std::move(Senders); }
    Links &Hooks() { return FLinks; }
    void SetFolder(const QString &Folder) { FFolder = Folder; }
    QString FileName() const;
    void LoadPreviousHands();
    void SavePreviousHands() const;

    void AddPreviousHand(TGameProcess &Process, int HandID);
    void AddPreviousHand(int ProcessID, const QString &ProcessName, const QString &SubcategoryName,
                         int HandID);
    void PlayPreviousHand(int HandID);
    void PlaySlot(int SlotID);
    void EraseSlot(int SlotID);
    void CheckSlotHand(int SlotID, int HandID, const QString &Comment);
    void SaveSlots();
    void ShowRecordedHands();
    void ShowHandHistory(int HandID);
    void RequestHandHistory(int HandID, int LastHands, int Direction);

    // Replies (the children of the server's "process" object).
    void RunReply(const pugi::xml_node &Node);
    void Run_GetRecordedHands(const pugi::xml_node &Node);
    void Run_SaveRecordedHands(const pugi::xml_node &Node);
    void Run_CheckHandID(const pugi::xml_node &Node);
    void Run_LoadRecordedHand(const pugi::xml_node &Node);
    void Run_RequestHandHistory(const pugi::xml_node &Node);

    const TDataList &PreviousHands() const { return FPreviousHands; }
    const TDataList &RecordedSlots() const { return FRecordedSlots; }
    bool RecordedHandsLoaded() const { return FRecordedHandsLoaded; }

    TEventSlot<> OnRecordedHandsShow;
    TEventSlot<> OnRecordedHandsRefresh;
    TEventSlot<> OnRecordedHandsSaved;
    TEventSlot<> OnRecordedHandsSaveFailed;
    TEventSlot<int> OnHandHistoryShow;
    TEventSlot<> OnHandHistorySent;
    TEventSlot<> OnHandHistoryFailed;

    static constexpr int MaxPreviousHands = 10;
    static constexpr int SlotCount = 10;
    static const char *const ReplyNames[5];

private:
    void Guarded(const char *Operation, const std::function<void()> &Body) const;
    // The reply's result is 0; otherwise, With message, the server's text is shown.
    static bool Succeeded(const pugi::xml_node &Node, bool WithMessage);
    bool Logged() const { return FLinks.Logged && FLinks.Logged(); }

    TDataList FPreviousHands;
    TDataList FRecordedSlots;
    bool FRecordedHandsLoaded = false;
    QString FFolder;
    Requests FRequests;
    Links FLinks;
};

} // namespace cr

// The application's recorded hands (null outside its lifetime).
extern cr::RecordedHands *RecordedHandsModule;
