// The relay: server commands and game actions in, view messages out and back.
#include "tables/TProcessModule.h"

#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "files/TDownloadSession.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace {

// Serializes one element and its subtree as a single line; this is the form passed to the view and
// to the server.
std::string NodeText(const pugi::xml_node &Node)
{
    std::ostringstream out;
    Node.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// A missing attribute gives an empty string.
QString Attr(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).as_string());
}

// An existing attribute is overwritten in place, so a view cannot keep its own value for a name
// the client stamps.
void SetAttr(pugi::xml_node Node, const char *Name, const QString &Value)
{
    pugi::xml_attribute a = Node.attribute(Name);
    if (!a)
        a = Node.append_attribute(Name);
    a.set_value(Value.toUtf8().constData());
}

// An integer attribute; Fallback when missing or not a whole number.
int IntAttr(const pugi::xml_node &Node, const char *Name, int Fallback)
{
    bool ok = false;
    // The text is trimmed before conversion, so " 7 " gives 7, while "7.5", "" or "abc" give
    // Fallback.
    const int value = Attr(Node, Name).trimmed().toInt(&ok);
    return ok ? value : Fallback;
}

void LogRelay(const QString &Head, const QString &Text)
{
    // The head and the text are logged as two separate entries at level 2.
    Logger.Log(Head, 2, true);
    Logger.Log(Text, 2, true);
}

} // namespace

// --- passing messages to the view ---

void TProcessModule::Send(TGameProcess &Process, const QString &Text, bool Deferred)
{
    // Newlines are removed, not replaced, before trimming. Text that ends up empty is logged and
    // dropped rather than queued, so an empty result from Compose never reaches the view.
    QString text = Text;
    text.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    text = text.trimmed();
    if (text.isEmpty()) {
        Logger.Log(QStringLiteral("Command is EMPTY in Send"), 3, true);
        return;
    }
    (Deferred ? Process.FDeferredQueue : Process.FQueue).push_back(text);
    // Every Send tries to deliver at once, and Pump decides whether the view can take a message
    // now.
    Pump(Process);
}

namespace {

// The opening tag of a server game action ("<gaaction processid=\"12\">"), or an empty view when
// Text is not one game action element.
QStringView GameActionHead(const QString &Text)
{
    static const QString close = QStringLiteral("</gaaction>");
    // Only text that starts with a gaaction opening tag and ends with its closing tag counts as a
    // game action.
    if (!Text.startsWith(QLatin1String("<gaaction")) || !Text.endsWith(close))
        return {};
    const qsizetype end = Text.indexOf(QLatin1Char('>'));
    // A self-closed opening tag has no body to join, so it is not treated as a game action.
    if (end < 0 || Text.at(end - 1) == QLatin1Char('/'))
        return {};
    return QStringView(Text).left(end + 1);
}

// Server game actions that waited for the view go to it as one message: a page slower than the
// table then catches up instead of falling further behind with every hand.
QString TakeDeferred(std::deque<QString> &Queue)
{
    // A joined message stops growing before 256 * 1024 characters, so one catch-up message stays
    // bounded.
    constexpr qsizetype MaxJoined = 256 * 1024;
    QString text = Queue.front();
    Queue.pop_front();
    // Anything other than a game action goes out on its own.
    const QString head = GameActionHead(text).toString();
    if (head.isEmpty())
        return text;
    static const QString close = QStringLiteral("</gaaction>");
    // Only directly following actions whose opening tag matches exactly, attributes included, are
    // joined. For example, "<gaaction processid=\"12\"><a/></gaaction>" followed by "<gaaction
    // processid=\"12\"><b/></gaaction>" becomes "<gaaction processid=\"12\"><a/><b/></gaaction>":
    // the closing tag is cut from the first and the head from the second.
    while (!Queue.empty() && GameActionHead(Queue.front()) == head &&
           text.size() + Queue.front().size() < MaxJoined) {
        const QString &next = Queue.front();
        text.chop(close.size());
        text += QStringView(next).mid(head.size());
        Queue.pop_front();
    }
    return text;
}

} // namespace

void TProcessModule::Pump(TGameProcess &Process)
{
    // Each view has at most one message in flight: FBusy stays set until the view answers
    // "readytoreceive", and nothing is sent before the view reports "loaded".
    if (Process.FBusy || !Process.FViewLoaded || (Process.FQueue.empty() && Process.FDeferredQueue.empty()))
        return;
    // Client messages overtake server game actions that are still waiting.
    QString text;
    // Deferred server actions are taken only when the client queue is empty, and they are joined
    // by TakeDeferred.
    if (Process.FQueue.empty()) {
        text = TakeDeferred(Process.FDeferredQueue);
    } else {
        text = Process.FQueue.front();
        Process.FQueue.pop_front();
    }
    // The flag is set before PassMessage, so if the view's readytoreceive is handled during that
    // call, the cleared flag is not overwritten afterwards.
    Process.FBusy = true;
    LogRelay(QStringLiteral("Sent to Process ID=%1:").arg(Process.FProcessID), text);
    // Without a form the message is still removed from its queue, and the view is still marked
    // busy.
    if (Process.FForm)
        Process.FForm->PassMessage(text);
}

// --- server commands ---

void TProcessModule::RunCommand(const pugi::xml_node &Node)
{
    // The built-in server commands are checked before FServerHandlers, so a registered handler
    // with the same name as one of them never runs.
    static const std::pair<const char *, ServerCommand> commands[] = {
        {"gaaction", &TProcessModule::Run_Action},
        {"gacrash", &TProcessModule::Run_Crash},
    };
    Logger.Log(QStringLiteral("ProcessModule.RunCommand started"), 1);
    Guarded("RunCommand", [&] {
        // One Guarded call covers the loop, so a throw while handling one child skips the children
        // after it.
        for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
            // Text and comment nodes between commands are skipped.
            if (child.type() != pugi::node_element)
                continue;
            const std::string name = child.name();
            Logger.Log(QStringLiteral("ProcessModule.RunCommand found ") + QString::fromStdString(name), 1);
            bool handled = false;
            for (const auto &[command, handler] : commands)
                if (name == command) {
                    (this->*handler)(child);
                    handled = true;
                    break;
                }
            if (handled)
                continue;
            // Names without a handler, or with an empty registered function, are ignored.
            if (auto it = FServerHandlers.find(name); it != FServerHandlers.end() && it->second)
                it->second(child);
        }
    });
}

void TProcessModule::Run_Crash(const pugi::xml_node &Node)
{
    // A missing or non-numeric processid passes 0 to StopProcess.
    StopProcess(IntAttr(Node, "processid", 0), 0, true);
}

void TProcessModule::Run_Action(const pugi::xml_node &Node)
{
    // An unknown or missing processid drops the action.
    TGameProcess *p = FindProcess(IntAttr(Node, "processid", 0), 0);
    if (!p)
        return;
    const std::string action = NodeText(Node);
    const QString text = QString::fromStdString(action);
    // This matches raw substrings of the whole serialized action, so the word also counts when it
    // appears in any attribute value or child.
    auto has = [&action](const char *What) { return action.find(What) != std::string::npos; };

    // On a running table every action goes to the deferred queue for the view, except a procclose
    // on a tournament table, and every action is also passed to OnServerGameAction.
    if (p->FState == psRunning) {
        if (!(has("procclose") && p->IsTournamentTable()))
            Send(*p, text, true);
        OnServerGameAction(*p, Node);
        return;
    }
    // For a table that is not yet running, the checks are made in this order: check-enter answer,
    // close, init, then a state snapshot after a reconnect. The first one that matches wins.
    if (has("gacheckenter")) {
        CheckEnterAnswer(*p, action);
        return;
    }
    if (has("procclose")) {
        if (!p->IsTournamentTable())
            Send(*p, text, true);
        return;
    }
    // procinit is what moves an opening table to running, so the actions before it are not
    // forwarded.
    if (has("procinit")) {
        p->FState = psRunning;
        Send(*p, text, true);
        OnServerGameAction(*p, Node);
        return;
    }
    // After a reconnect, a procstate snapshot resumes the table in place of procinit.
    if (p->FState == psReconnected && has("procstate")) {
        p->FState = psRunning;
        Send(*p, text, true);
        OnServerGameAction(*p, Node);
        return;
    }
    // Any other action that arrives before the table runs is logged and dropped.
    LogRelay(
        QStringLiteral("ProcessModule.Run_Action: action did not send because \"procinit\" or \"procstate\" "
                       "actions did not received on open table:"),
        text);
}

void TProcessModule::CheckEnterAnswer(TGameProcess &Process, const std::string &Action)
{
    TGameProcess *p = &Process;
    // password="1" opens the table password prompt unless a prompt is already open.
    // FPasswordShowing stays set while the dialog runs, so another answer during that time does
    // not open a second prompt.
    if (Action.find("password=\"1\"") != std::string::npos && !FPasswordShowing) {
        // The client messages waiting for the view are cleared before the prompt opens.
        p->FQueue.clear();
        if (p->FLoadingForm)
            p->FLoadingForm->HideLoading();
        // The id is copied before the dialog, because p is used again only after Contains confirms
        // the table is still there.
        const int processID = p->FProcessID;
        QString password;
        FPasswordShowing = true;
        const bool answered = FLinks.AskTablePassword && FLinks.AskTablePassword(password);
        FPasswordShowing = false;
        // A cancelled dialog stores an empty password, and ProcInit is still requested with it.
        FTablePassword = answered ? password : QString();
        // The window's own event loop may have seen the table closed meanwhile.
        if (!Contains(p))
            return;
        if (p->FLoadingForm)
            p->FLoadingForm->ShowLoading();
        if (FRequests.ProcInit)
            FRequests.ProcInit(processID, FTablePassword);
    }
    // StartSequence runs at most once per load: View_Loaded and ViewTerminated reset
    // FCheckEnterDone, and the sequence starts only for a loading table.
    const bool wasDone = p->FCheckEnterDone;
    p->FCheckEnterDone = true;
    if (!wasDone && p->FState == psLoading)
        StartSequence(*p);
}

// --- messages from the view ---

std::span<const std::pair<const char *, TProcessModule::ViewCommand>> TProcessModule::ViewCommands()
{
    // Static, so the returned span stays valid. "newhand" and "record" share View_NewHand.
    static const std::pair<const char *, ViewCommand> messages[] = {
        {"readytoreceive", &TProcessModule::View_ReadyToReceive},
        {"gaaction", &TProcessModule::View_GameAction},
        {"loaded", &TProcessModule::View_Loaded},
        {"gamestarted", &TProcessModule::View_GameStarted},
        {"gamefinished", &TProcessModule::View_GameFinished},
        {"windowstate", &TProcessModule::View_WindowState},
        {"getuserbalance", &TProcessModule::View_GetUserBalance},
        {"options", &TProcessModule::View_Options},
        {"login", &TProcessModule::View_Login},
        {"help", &TProcessModule::View_Help},
        {"viewlobby", &TProcessModule::View_ViewLobby},
        {"viewcashier", &TProcessModule::View_ViewCashier},
        {"autorebuy", &TProcessModule::View_AutoRebuy},
        {"addon", &TProcessModule::View_AddOn},
        {"getavatarlogo", &TProcessModule::View_GetAvatarLogo},
        {"allins", &TProcessModule::View_AllIns},
        {"newhand", &TProcessModule::View_NewHand},
        {"record", &TProcessModule::View_NewHand},
    };
    return messages;
}

// Built-in names come first, then the registered names whose function is set; a name found in both
// lists appears twice.
std::vector<std::string> TProcessModule::ViewMessageNames() const
{
    std::vector<std::string> names;
    for (const auto &entry : ViewCommands())
        names.emplace_back(entry.first);
    for (const auto &[name, handler] : FViewHandlers)
        if (handler)
            names.push_back(name);
    return names;
}

void TProcessModule::DoCommand(TGameProcess &Process, const QString &Text)
{
    Guarded("DoCommand", [&] {
        LogRelay(QStringLiteral("Received from Process ID=%1:").arg(Process.FProcessID), Text);
        // An empty message is logged but never parsed.
        if (Text.isEmpty())
            return;
        pugi::xml_document doc;
        const QByteArray bytes = Text.toUtf8();
        // Malformed text, or a document without an element, throws inside Guarded, so nothing is
        // dispatched.
        if (!doc.load_buffer(bytes.constData(), size_t(bytes.size())))
            throw std::runtime_error("the view's message is not XML");
        const pugi::xml_node root = doc.document_element();
        if (!root)
            throw std::runtime_error("the view's message has no element");
        const std::string name = root.name();
        Logger.Log(QStringLiteral("Received from Process found ") + QString::fromStdString(name), 3, true);
        // The built-in handler runs first and then any registered handler of the same name, so
        // both can run for one message.
        for (const auto &[message, handler] : ViewCommands())
            if (name == message) {
                (this->*handler)(Process, root);
                break;
            }
        // "record" opens the recorded-hands window beside what "newhand" does.
        if (auto it = FViewHandlers.find(name); it != FViewHandlers.end() && it->second)
            it->second(Process, root);
    });
}

void TProcessModule::View_ReadyToReceive(TGameProcess &Process, const pugi::xml_node &)
{
    // The view's acknowledgement frees the single slot Pump uses and sends the next waiting
    // message.
    Process.FBusy = false;
    Pump(Process);
}

void TProcessModule::View_GameAction(TGameProcess &Process, const pugi::xml_node &Node)
{
    // Actions from a replay view never go to the server.
    if (Process.IsReplay())
        return;
    // These four attributes are overwritten with the client's values, whatever the view put there;
    // userid and sessionid fall back to 0.
    SetAttr(Node, "actiondispatcherid", QString::number(Process.FActionDispatcherID));
    SetAttr(Node, "processid", QString::number(Process.FProcessID));
    SetAttr(Node, "userid", QString::number(FLinks.UserID ? FLinks.UserID() : 0));
    SetAttr(Node, "sessionid", QString::number(SessionModule ? SessionModule->SessionID() : 0));
    const QString text = QStringLiteral("%%1,%2*").arg(Process.FProcessID).arg(Process.FActionDispatcherID) +
                         QString::fromStdString(NodeText(Node));
    // Without a GameAction request hook the action is dropped.
    if (FRequests.GameAction)
        FRequests.GameAction(text);
}

void TProcessModule::View_Loaded(TGameProcess &Process, const pugi::xml_node &Node)
{
    // Marks the page as ready for Pump. The client's start messages still wait for the server's
    // check-enter answer, which calls StartSequence.
    Process.FViewLoaded = true;
    // A version is stored only when the message carries one and a session module exists.
    if (Node.attribute("version") && SessionModule)
        SessionModule->Settings().SetString(QStringLiteral("SessionGameVersion"), Attr(Node, "version"));
    // A missing or non-numeric width or height falls back to DefaultViewWidth or
    // DefaultViewHeight.
    if (Process.FForm)
        Process.FForm->SetViewSize(IntAttr(Node, "width", DefaultViewWidth),
                                   IntAttr(Node, "height", DefaultViewHeight));
    // Reset here so that the answer to this check-enter request can start the sequence again after
    // a reload.
    Process.FCheckEnterDone = false;
    if (FRequests.CheckEnter)
        FRequests.CheckEnter(Process.FProcessID);
}

void TProcessModule::StartSequence(TGameProcess &Process)
{
    // These go through the client queue in this order, with init first, so the view knows its
    // table before it gets options, login, chat and waiting-list state.
    Send(Process, ProcessInit(Process), false);
    Send(Process, GetOptionsXML(&Process), false);
    Send(Process, GetLoggedXML(), false);
    Send(Process, GetChatStateXML(), false);
    if (FLinks.WaitingListStatusXML)
        Send(Process, FLinks.WaitingListStatusXML(Process), false);
    // The tournament start countdown is sent once and then cleared, so a reload does not show it
    // again.
    if (Process.FTournamentStartDuration > 0) {
        const QString text = Compose("TournamentStart", [&] {
            return QStringLiteral("<tournamentstart duration=\"%1\"/>").arg(Process.FTournamentStartDuration);
        });
        Send(Process, text, false);
        Process.FTournamentStartDuration = 0;
    }
}

void TProcessModule::View_GameStarted(TGameProcess &Process, const pugi::xml_node &Node)
{
    FLinks.MinimizeLobbyWindow();
    // The loading window is unbound and released once the view reports that the game has started.
    if (Process.FLoadingForm) {
        Process.FLoadingForm->Unbind();
        Process.FLoadingForm.reset();
    }
    // A replay keeps its subcategory name, while a played table takes the caption the view sends.
    if (Node.attribute("caption") && !Process.IsReplay())
        Process.FSubcategoryName = Attr(Node, "caption");
    UpdateCaption(Process);
    // Only from here on do window-state messages from UpdateWindowState and TableActivated reach
    // this table.
    Process.FState = psRunning;
    if (Process.FForm)
        Process.FForm->ShowTable();
}

void TProcessModule::View_GameFinished(TGameProcess &Process, const pugi::xml_node &Node)
{
    if (Process.FForm)
        Process.FForm->HideTable();
    // Chips on the table went back to the balance as the player left: the lobby and the
    // other tables show it once the server answers (the leave went out first).
    const bool played = !Process.IsReplay();
    // The replay flag is read before FinishProcess. Only a played table, and only when the user is
    // logged in, asks for a fresh balance.
    FinishProcess(Process.FProcessID, Process.FRecordedHandID);
    if (played && FLinks.RefreshBalance && FLinks.Logged && FLinks.Logged())
        FLinks.RefreshBalance();
    // A non-empty reason from the view is shown as a warning after the table has been finished.
    const QString reason = Attr(Node, "reason");
    if (!reason.isEmpty())
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, reason, QString());
}

void TProcessModule::View_WindowState(TGameProcess &Process, const pugi::xml_node &)
{
    // Only a running table with a window is shown again.
    if (Process.FState == psRunning && Process.FForm)
        Process.FForm->ShowTable();
}

void TProcessModule::View_GetUserBalance(TGameProcess &Process, const pugi::xml_node &Node)
{
    // The currency is stored even when the user must log in first, so later balance messages for
    // this table use it.
    Process.FCurrencyID = IntAttr(Node, "id", 0);
    if (!FLinks.Logged || !FLinks.Logged()) {
        FLinks.ShowLogin();
        return;
    }
    // The view asks after every move of money (a buy-in, a stand-up, chips added): it gets
    // what is known now, and the server's fresh balances follow to every table.
    Send(Process, GetBalanceXML(Process), false);
    // Without a RefreshBalance link, only the values already known are sent.
    if (FLinks.RefreshBalance)
        FLinks.RefreshBalance();
}

void TProcessModule::View_Options(TGameProcess &, const pugi::xml_node &Node)
{
    if (!SessionModule)
        return;
    // A view may change only its own table options: a page the server hands over must never
    // reach the host, the transport or the login settings.
    for (pugi::xml_node option = Node.child("option"); option; option = option.next_sibling("option")) {
        // Names outside TableOptionNames are not stored; non-empty ones are logged, cut to 64
        // characters.
        const QString name = Attr(option, "name");
        const bool tableOption =
            std::any_of(std::begin(TableOptionNames), std::end(TableOptionNames),
                        [&name](const char *Known) { return name == QLatin1String(Known); });
        if (tableOption)
            SessionModule->Settings().SetString(name, Attr(option, "value"));
        else if (!name.isEmpty())
            Logger.Log(
                QStringLiteral("ProcessModule: the view's option \"%1\" is not a table option; ignored")
                    .arg(name.left(64)),
                1, true);
    }
    // The settings are saved once, after all options, and UpdateOptions then sends the new values
    // to every loading or running table, including this one.
    SessionModule->SaveToRegistry();
    UpdateOptions();
}

void TProcessModule::View_Login(TGameProcess &, const pugi::xml_node &)
{
    FLinks.ShowLogin();
}

void TProcessModule::View_Help(TGameProcess &, const pugi::xml_node &)
{
    FLinks.ExecuteLobbyCommand(27);
}

void TProcessModule::View_ViewLobby(TGameProcess &Process, const pugi::xml_node &)
{
    // A tournament table opens its tournament's lobby; any other table opens the main lobby.
    if (Process.FTournamentID > 0)
        FLinks.ShowTournamentLobby(Process.FTournamentID, Process.FProcessName);
    else
        FLinks.ShowLobby();
}

void TProcessModule::View_ViewCashier(TGameProcess &, const pugi::xml_node &)
{
    FLinks.ShowCashier();
}

void TProcessModule::View_AutoRebuy(TGameProcess &Process, const pugi::xml_node &Node)
{
    // A missing or non-numeric value is passed as 0.
    FLinks.AutoRebuy(Process.FTournamentID, IntAttr(Node, "value", 0));
}

void TProcessModule::View_AddOn(TGameProcess &Process, const pugi::xml_node &)
{
    FLinks.AddOn(Process.FTournamentID);
}

void TProcessModule::View_GetAvatarLogo(TGameProcess &Process, const pugi::xml_node &Node)
{
    const int userID = IntAttr(Node, "userid", 0);
    // A missing or non-positive user id requests nothing.
    if (userID <= 0)
        return;
    TGameProcess *p = &Process;
    // The callback sends only for a finished job, a table that is still open and the table's
    // latest download, so a picture that arrives late from an older request sends nothing. Without
    // a PlayerLogo hook the job is -1.
    const int job = FRequests.PlayerLogo
                        ? FRequests.PlayerLogo(userID, IntAttr(Node, "version", 0),
                                               [this, p, userID](TDownloadSession &Job) {
                                                   // The table may have closed while the picture came.
                                                   if (Job.Status() == jsDone && Contains(p) &&
                                                       p->FDownloadID == Job.ID())
                                                       Send(*p, GetAvatarLogoXML(userID), false);
                                               })
                        : -1;
    // Checked again before p is written, since the table may have closed during the request.
    if (!Contains(p))
        return;
    // Only the latest job id is kept per table, which is what the callback compares against.
    p->FDownloadID = job;
    // A negative job sends the path at once, either the cached one or the fallback name.
    if (job < 0)
        Send(*p, GetAvatarLogoXML(userID), false);
}

void TProcessModule::View_AllIns(TGameProcess &, const pugi::xml_node &Node)
{
    const QString action = Attr(Node, "action");
    // Any other action value is ignored.
    if (action == QLatin1String("show"))
        ShowAllIns();
    else if (action == QLatin1String("reset"))
        ResetAllIns();
}

void TProcessModule::View_NewHand(TGameProcess &Process, const pugi::xml_node &Node)
{
    // A missing or non-positive handid leaves the current hand, the previous-hands list and the
    // caption unchanged.
    const int handID = IntAttr(Node, "handid", 0);
    if (handID <= 0)
        return;
    Process.FHandID = handID;
    FLinks.AddPreviousHand(handID);
    UpdateCaption(Process);
}
