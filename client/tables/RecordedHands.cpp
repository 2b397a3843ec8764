/*
 * Keeps two lists of hands the player can replay: up to MaxPreviousHands hands that the table
 * views announced, kept in a file, and SlotCount recorded slots filled from the server's replies.
 * The constructor connects the process module's view messages and the five server replies to this
 * object, and the destructor disconnects them before it saves the file. Playing a hand opens it at
 * once when its process id and InitXML content are known. Otherwise it asks the server for the
 * hand, and Run_LoadRecordedHand stores the returned content in every matching slot and previous
 * hand, then plays it.
 */
#include "tables/RecordedHands.h"

#include "account/TUserModule.h"
#include "core/AppOptions.h"
#include "core/Guarded.h"
#include "core/ResultText.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "net/TParserModule.h"
#include "tables/KeptFile.h"
#include "tables/TProcessModule.h"

#include <cstring>
#include <sstream>

// Set at the end of construction; the destructor clears it only while it still points at this
// object.
cr::RecordedHands *RecordedHandsModule = nullptr;

namespace cr {

// The same array registers the server handlers and later unregisters them, and RunReply has its
// own table; a name here that RunReply's table lacks would be registered but ignored.
const char *const RecordedHands::ReplyNames[5] = {"apgetrecordedhands", "apsaverecordedhands",
                                                  "apcheckhandid", "apgetrecordedhandhistory",
                                                  "aprequesthandhistory"};

namespace {

// Attribute names shared by previous-hand entries and slots; processid and InitXML hold a fetched
// hand's replay content and stay 0 or empty until Run_LoadRecordedHand fills them.
const QString InitXMLName = QStringLiteral("InitXML");
const QString ProcessIDName = QStringLiteral("processid");
const QString HandIDName = QStringLiteral("handid");
const QString CommentName = QStringLiteral("comment");

QString Attr(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).as_string());
}

// Trims and parses the attribute; anything that is not a whole number gives 0, e.g. " 42 " gives
// 42 and "abc" gives 0, and callers treat 0 as no hand or no slot.
int IntAttr(const pugi::xml_node &Node, const char *Name)
{
    bool ok = false;
    const int value = Attr(Node, Name).trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Each request reports false when the parser module global is null, so a request made while it
// doesn't exist is dropped.
RecordedHands::Requests DefaultRequests()
{
    RecordedHands::Requests r;
    r.SaveRecordedHands = [](const TDataList &Slots) {
        return ParserModule && ParserModule->Send_SaveRecordedHands(Slots);
    };
    r.CheckHandID = [](int Order, int HandID, const QString &Comment) {
        return ParserModule && ParserModule->Send_CheckHandID(Order, HandID, Comment);
    };
    r.GetRecordedHandHistory = [](int HandID) {
        return ParserModule && ParserModule->Send_GetRecordedHandHistory(HandID);
    };
    r.RequestHandHistory = [](int LastHands, int HandID, int Direction) {
        return ParserModule && ParserModule->Send_RequestHandHistory(LastHands, HandID, Direction);
    };
    return r;
}

} // namespace

RecordedHands::RecordedHands(QObject *parent) : QObject(parent), FRequests(DefaultRequests())
{
    setObjectName(QStringLiteral("RecordedHands"));
    // Replies find a slot with FindChild from their "order" attribute, so the ids i + 1 made here
    // are the order numbers 1 to SlotCount.
    FRecordedSlots.SetChildCount(SlotCount);
    for (int i = 0; i < SlotCount; ++i)
        FRecordedSlots.CreateChildAt(i + 1, i);
    // Loaded before the global is published and before any handler is registered, so nothing can
    // see the list half read.
    LoadPreviousHands();
    RecordedHandsModule = this;

    // Each link looks up its module global when it is called, not here, so modules created after
    // this object still get reached.
    FLinks.Logged = [] { return UserModule && UserModule->Logged(); };
    FLinks.SetAfterLoginAction = [](std::function<void()> Action) {
        if (UserModule)
            UserModule->SetAfterLoginAction(std::move(Action));
    };
    FLinks.ShowLogin = [] {
        if (UserModule)
            UserModule->ShowLogin();
    };
    FLinks.OpenRecordedHand = [](int ProcessID, int HandID, const QString &InitXML, const QString &Sub,
                                 const QString &Name) {
        if (ProcessModule)
            ProcessModule->OpenRecordedHand(ProcessID, HandID, InitXML, Sub, Name);
    };
    if (ProcessModule) {
        // Both "newhand" and "record" add the message's hand id to the previous hands; "record"
        // then also opens the recorded-hands window, which may first ask for a login.
        const auto added = [this](TGameProcess &Process, const pugi::xml_node &Node) {
            AddPreviousHand(Process, IntAttr(Node, "handid"));
        };
        ProcessModule->SetViewHandler("newhand", added);
        ProcessModule->SetViewHandler("record",
                                      [this, added](TGameProcess &Process, const pugi::xml_node &Node) {
                                          added(Process, Node);
                                          ShowRecordedHands();
                                      });
        ProcessModule->SetViewHandler("handhistory", [this](TGameProcess &, const pugi::xml_node &Node) {
            ShowHandHistory(IntAttr(Node, "handid"));
        });
        // All five replies go to RunReply, which picks the handler by the element's name.
        for (const char *name : ReplyNames)
            ProcessModule->SetServerHandler(name, [this](const pugi::xml_node &Node) { RunReply(Node); });
    }
}

RecordedHands::~RecordedHands()
{
    // The handlers are removed first because their lambdas capture this.
    if (ProcessModule) {
        for (const char *name : {"newhand", "record", "handhistory"})
            ProcessModule->SetViewHandler(name, nullptr);
        for (const char *name : ReplyNames)
            ProcessModule->SetServerHandler(name, nullptr);
    }
    // Saving here makes the previous hands survive a restart of the client.
    SavePreviousHands();
    if (RecordedHandsModule == this)
        RecordedHandsModule = nullptr;
}

void RecordedHands::Guarded(const char *Operation, const std::function<void()> &Body) const
{
    cr::Guarded("ProcessModule", Operation, Body);
}

// A result code of 0 is success; any other code, when WithMessage is set, is shown to the player
// as an information message through ResultText.
bool RecordedHands::Succeeded(const pugi::xml_node &Node, bool WithMessage)
{
    const int code = ReplyResultCode(Node);
    if (code != 0 && WithMessage)
        MessagePresenter().Present(TMessagePresenter::Kind::Info, ResultText(code), QString());
    return code == 0;
}

// The file name is appended directly, so a folder given to SetFolder must end with a separator:
// "data/" gives "data/PreviousHands.xml", while "data" gives "dataPreviousHands.xml".
QString RecordedHands::FileName() const
{
    return (FFolder.isEmpty() ? AppOptions::DataDir() : FFolder) + QStringLiteral("PreviousHands.xml");
}

// Cleared first, so a missing or unreadable file leaves an empty list. Then the first entries are
// dropped until MaxPreviousHands remain, e.g. a file with 12 hands loses its first 2.
void RecordedHands::LoadPreviousHands()
{
    FPreviousHands.Clear();
    KeptFile::Load(FPreviousHands, FileName());
    while (FPreviousHands.ChildCount() > MaxPreviousHands)
        FPreviousHands.DeleteChild(0);
}

void RecordedHands::SavePreviousHands() const
{
    // A failed save is only logged; the caller is not told.
    if (!FPreviousHands.SaveToFile(FileName(), QStringLiteral("PreviousHands")))
        Logger.Log(QStringLiteral("ProcessModule.SavePreviousHands failed"), 1);
}

void RecordedHands::AddPreviousHand(TGameProcess &Process, int HandID)
{
    // A message without a usable hand id changes neither the process's current hand nor the list.
    if (HandID == 0)
        return;
    Process.FHandID = HandID;
    AddPreviousHand(Process.FProcessID, Process.FProcessName, Process.FSubcategoryName, HandID);
}

void RecordedHands::AddPreviousHand(int ProcessID, const QString &ProcessName, const QString &SubcategoryName,
                                    int HandID)
{
    Guarded("AddPreviousHand", [&] {
        // An id already in the list is ignored, so a repeated message neither duplicates the entry
        // nor moves it.
        if (HandID == 0 || FPreviousHands.FindChild(HandID))
            return;
        TDataList *hand = FPreviousHands.GetOrAddChild(HandID);
        // The name holds the process name and the value holds the subcategory; PlayPreviousHand
        // joins them as "subcategory name" for the replay.
        hand->SetName(ProcessName);
        hand->SetValue(SubcategoryName);
        hand->SetInteger(ProcessIDName, ProcessID);
        // With 10 entries, adding an 11th removes child 0, so the list stays at 10.
        while (FPreviousHands.ChildCount() > MaxPreviousHands)
            FPreviousHands.DeleteChild(0);
        OnRecordedHandsRefresh();
    });
}

void RecordedHands::PlayPreviousHand(int HandID)
{
    Guarded("PlayPreviousHand", [&] {
        // An id that is not in the list does nothing.
        const TDataList *hand = FPreviousHands.FindChild(HandID);
        if (!hand)
            return;
        const int processID = hand->GetInteger(ProcessIDName);
        const QString content = hand->GetString(InitXMLName);
        // The replay opens directly only when both the process id and the content are known.
        if (processID != 0 && !content.isEmpty()) {
            if (FLinks.OpenRecordedHand)
                FLinks.OpenRecordedHand(processID, HandID, content,
                                        hand->Value().ToString() + QLatin1Char(' ') + hand->Name(),
                                        QStringLiteral(" - Recorded hand #") + QString::number(HandID));
            return;
        }
        // Without the content, the server is asked for the hand; Run_LoadRecordedHand stores the
        // reply and calls this method again.
        if (FRequests.GetRecordedHandHistory)
            FRequests.GetRecordedHandHistory(HandID);
    });
}

void RecordedHands::PlaySlot(int SlotID)
{
    Guarded("PlaySlot", [&] {
        const TDataList *slot = FRecordedSlots.FindChild(SlotID);
        // A slot holding no hand (id 0 or less) is not played.
        if (!slot || slot->GetInteger(HandIDName) <= 0)
            return;
        const int handID = slot->GetInteger(HandIDName);
        const int processID = slot->GetInteger(ProcessIDName);
        const QString content = slot->GetString(InitXMLName);
        // Same rule as PlayPreviousHand, but the slot's comment is passed where the subcategory
        // goes.
        if (processID != 0 && !content.isEmpty()) {
            if (FLinks.OpenRecordedHand)
                FLinks.OpenRecordedHand(processID, handID, content, slot->GetString(CommentName),
                                        QStringLiteral("Recorded hand #") + QString::number(handID));
            return;
        }
        if (FRequests.GetRecordedHandHistory)
            FRequests.GetRecordedHandHistory(handID);
    });
}

void RecordedHands::EraseSlot(int SlotID)
{
    Guarded("EraseSlot", [&] {
        TDataList *slot = FRecordedSlots.FindChild(SlotID);
        // A cancelled confirmation leaves the slot unchanged and sends nothing.
        if (!slot || !MessagePresenter().Present(TMessagePresenter::Kind::Confirm,
                                                 QStringLiteral("Are you sure you want to erase this hand?"),
                                                 QString()))
            return;
        // All four attributes are cleared, and then the whole slot list is sent, so the server's
        // copy matches.
        slot->SetInteger(HandIDName, 0);
        slot->SetString(CommentName, QString());
        slot->SetInteger(ProcessIDName, 0);
        slot->SetString(InitXMLName, QString());
        SaveSlots();
        OnRecordedHandsRefresh();
    });
}

// The slot id travels as Order. Run_CheckHandID writes the hand into the slot only after the
// server accepts it.
void RecordedHands::CheckSlotHand(int SlotID, int HandID, const QString &Comment)
{
    if (FRequests.CheckHandID)
        FRequests.CheckHandID(SlotID, HandID, Comment);
}

// Always sends every slot, not only the one that changed.
void RecordedHands::SaveSlots()
{
    if (FRequests.SaveRecordedHands)
        FRequests.SaveRecordedHands(FRecordedSlots);
}

void RecordedHands::ShowRecordedHands()
{
    Guarded("ShowRecordedHands", [&] {
        // When the player is not logged in, the window is remembered as the after-login action and
        // the login is shown.
        if (!Logged()) {
            if (FLinks.SetAfterLoginAction)
                FLinks.SetAfterLoginAction([this] { ShowRecordedHands(); });
            if (FLinks.ShowLogin)
                FLinks.ShowLogin();
            return;
        }
        // The pending action is cleared, so a later login does not open the window a second time.
        if (FLinks.SetAfterLoginAction)
            FLinks.SetAfterLoginAction(nullptr);
        OnRecordedHandsShow();
    });
}

void RecordedHands::ShowHandHistory(int HandID)
{
    Guarded("ShowHandHistory", [&] {
        if (!Logged()) {
            if (FLinks.SetAfterLoginAction)
                FLinks.SetAfterLoginAction([this] { ShowHandHistory(0); });
            if (FLinks.ShowLogin)
                FLinks.ShowLogin();
            return;
        }
        if (FLinks.SetAfterLoginAction)
            FLinks.SetAfterLoginAction(nullptr);
        OnHandHistoryShow(HandID);
    });
}

// The request takes LastHands before HandID, the reverse of this method's order.
void RecordedHands::RequestHandHistory(int HandID, int LastHands, int Direction)
{
    if (FRequests.RequestHandHistory)
        FRequests.RequestHandHistory(LastHands, HandID, Direction);
}

// --- replies ---

void RecordedHands::RunReply(const pugi::xml_node &Node)
{
    using Handler = void (RecordedHands::*)(const pugi::xml_node &);
    // Name-to-member table. The first match runs, and a name that matches nothing is ignored.
    static const std::pair<const char *, Handler> replies[] = {
        {"apgetrecordedhands", &RecordedHands::Run_GetRecordedHands},
        {"apsaverecordedhands", &RecordedHands::Run_SaveRecordedHands},
        {"apcheckhandid", &RecordedHands::Run_CheckHandID},
        {"apgetrecordedhandhistory", &RecordedHands::Run_LoadRecordedHand},
        {"aprequesthandhistory", &RecordedHands::Run_RequestHandHistory},
    };
    for (const auto &[name, handler] : replies)
        if (std::strcmp(Node.name(), name) == 0) {
            (this->*handler)(Node);
            return;
        }
}

void RecordedHands::Run_GetRecordedHands(const pugi::xml_node &Node)
{
    Guarded("Run_GetRecordedHands", [&] {
        if (!Succeeded(Node, false))
            return;
        // Marked loaded even when the reply carries no hands.
        FRecordedHandsLoaded = true;
        for (pugi::xml_node hand = Node.first_child(); hand; hand = hand.next_sibling()) {
            // Text and comment nodes between the hand elements are skipped.
            if (hand.type() != pugi::node_element)
                continue;
            // An element whose order names no slot is skipped.
            TDataList *slot = FRecordedSlots.FindChild(IntAttr(hand, "order"));
            if (!slot)
                continue;
            // The slot takes the element's attributes in place of its own (its id stays).
            slot->LoadFromXMLNode(hand, false);
        }
        OnRecordedHandsRefresh();
    });
}

void RecordedHands::Run_SaveRecordedHands(const pugi::xml_node &Node)
{
    Guarded("Run_SaveRecordedHands", [&] {
        if (Succeeded(Node, true))
            OnRecordedHandsSaved();
        else
            OnRecordedHandsSaveFailed();
    });
}

void RecordedHands::Run_CheckHandID(const pugi::xml_node &Node)
{
    Guarded("Run_CheckHandID", [&] {
        // A rejected hand id is shown to the player and reported as a failed save.
        if (!Succeeded(Node, true)) {
            OnRecordedHandsSaveFailed();
            return;
        }
        // Even when the order names no slot, the slots are still sent and the views refreshed.
        if (TDataList *slot = FRecordedSlots.FindChild(IntAttr(Node, "order"))) {
            slot->SetInteger(HandIDName, IntAttr(Node, "handid"));
            slot->SetString(CommentName, Attr(Node, "comment"));
            // A new hand in the slot: the content of the old one is no longer its own.
            slot->SetInteger(ProcessIDName, 0);
            slot->SetString(InitXMLName, QString());
        }
        // A changed slot goes to the server at once.
        SaveSlots();
        OnRecordedHandsRefresh();
    });
}

void RecordedHands::Run_LoadRecordedHand(const pugi::xml_node &Node)
{
    Guarded("Run_LoadRecordedHand", [&] {
        if (!Succeeded(Node, true))
            return;
        const int handID = IntAttr(Node, "handid");
        const int processID = IntAttr(Node, "processid");
        // The reply's children are printed raw, with no indentation or declaration, one after
        // another, and this string becomes the InitXML replay content.
        std::ostringstream out;
        for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling())
            child.print(out, "", pugi::format_raw | pugi::format_no_declaration);
        const QString content = QString::fromStdString(out.str());
        // Holds the id of the first slot that holds the hand, or 0 when no slot does.
        int played = 0;
        for (int i = 0; i < FRecordedSlots.ChildCount(); ++i) {
            TDataList *slot = FRecordedSlots.GetChild(i);
            // A hand id of 0 or less matches no slot, even an empty one.
            if (!slot || slot->GetInteger(HandIDName) != handID || handID <= 0)
                continue;
            slot->SetString(InitXMLName, content);
            slot->SetInteger(ProcessIDName, processID);
            if (played == 0)
                played = slot->ID();
        }
        // The content is stored by now, so PlaySlot opens the replay instead of asking the server
        // again.
        if (played != 0)
            PlaySlot(played);
        // A previous hand is updated too, but it is played only when no slot was played, so a hand
        // in both lists opens once.
        if (TDataList *hand = FPreviousHands.FindChild(handID); hand && handID != 0) {
            hand->SetString(InitXMLName, content);
            hand->SetInteger(ProcessIDName, processID);
            if (played == 0)
                PlayPreviousHand(handID);
        }
    });
}

void RecordedHands::Run_RequestHandHistory(const pugi::xml_node &Node)
{
    Guarded("Run_RequestHandHistory", [&] {
        if (Succeeded(Node, true))
            OnHandHistorySent();
        else
            OnHandHistoryFailed();
    });
}

} // namespace cr
