// The messages the client composes for a view, and the broadcasts to every table.
#include "tables/TProcessModule.h"

#include "core/TConversions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"
#include "core/TSessionModule.h"
#include "files/TFileManagerModule.h"
#include "tables/TablePreferences.h"

#include <sstream>
#include <stdexcept>

// The eight options a table view may read and set: GetOptionsXML sends each of them, and
// View_Options stores only these names, so adding a name here also lets a view change it.
const char *const TProcessModule::TableOptionNames[8] = {
    "DeckColor",    "Use4ColorsDeck",       "EnableAnimation", "EnableChatBubbles",
    "EnableSounds", "ReverseStereoPanning", "ChatMode",        "ConfirmLeave"};

namespace {

// Serializes the whole document with no declaration or indentation, so the message is one line and
// Send's newline stripping leaves its content unchanged.
QString DocumentText(const pugi::xml_document &Doc)
{
    std::ostringstream out;
    Doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

// Always appends, so using the same name twice on one node gives a duplicate attribute; the value
// is handed to pugixml as UTF-8.
void Append(pugi::xml_node Node, const char *Name, const QString &Value)
{
    Node.append_attribute(Name).set_value(Value.toUtf8().constData());
}

// Gives an empty string when there is no session module, so the options still go out, with empty
// values.
QString Setting(const QString &Name)
{
    return SessionModule ? SessionModule->Settings().GetString(Name) : QString();
}

} // namespace

// text is assigned only when Body returns, so a Body that throws leaves the result empty; Send
// then logs and drops that empty message instead of queuing it for the view.
QString TProcessModule::Compose(const char *Operation, const std::function<QString()> &Body) const
{
    QString text;
    Guarded(Operation, [&] { text = Body(); });
    return text;
}

QString TProcessModule::ProcessInit(const TGameProcess &Process) const
{
    return Compose("ProcessInit", [&] {
        pugi::xml_document doc;
        // A replay with recorded XML wraps that XML in an init element, so the recorded hand's
        // elements become its children. Every other table starts from an empty init element.
        const QByteArray source =
            Process.IsReplay() && !Process.FInitXML.isEmpty()
                ? (QStringLiteral("<init>") + Process.FInitXML + QStringLiteral("</init>")).toUtf8()
                : QByteArrayLiteral("<init/>");
        // Recorded XML that does not parse throws, so the table gets no init message at all rather
        // than one without its hand.
        if (!doc.load_buffer(source.constData(), size_t(source.size())))
            throw std::runtime_error("the recorded hand is not XML");
        pugi::xml_node init = doc.document_element();
        // The ids and names are added as attributes of the root element, next to whatever the
        // recorded hand carried; sessionid is 0 when there is no session module.
        Append(init, "processid", QString::number(Process.FProcessID));
        Append(init, "processname", Process.FProcessName);
        Append(init, "subcategoryname", Process.FSubcategoryName);
        Append(init, "rhand", QString::number(Process.FRecordedHandID));
        Append(init, "sessionid", QString::number(SessionModule ? SessionModule->SessionID() : 0));
        if (FileManagerModule)
            FileManagerModule->AddLogoNames(init);
        return DocumentText(doc);
    });
}

QString TProcessModule::GetOptionsXML(const TGameProcess *Process) const
{
    return Compose("GetOptionsXML", [&] {
        pugi::xml_document doc;
        pugi::xml_node options = doc.append_child("options");
        auto add = [&options](const char *Name, const QString &Value) {
            pugi::xml_node option = options.append_child("option");
            Append(option, "name", QLatin1String(Name));
            Append(option, "value", Value);
        };
        // Each option becomes an option element with name and value attributes, with the table
        // options first and in array order.
        for (const char *name : TableOptionNames)
            add(name, Setting(QLatin1String(name)));
        // Keyboard play, presets and the hand name, with their defaults when never set.
        if (SessionModule)
            for (const char *name : cr::TablePreferences::ViewOptionNames())
                add(name, cr::TablePreferences::Value(SessionModule->Settings(), name));
        // The three tournament flags are added only for a tournament table whose TournamentOptions
        // link exists and returns true; otherwise the view gets none of them, not zeros.
        bool rebuyOrAddon = false;
        bool autoRebuy = false;
        bool addon = false;
        if (Process && Process->FTournamentID > 0 && FLinks.TournamentOptions &&
            FLinks.TournamentOptions(Process->FTournamentID, rebuyOrAddon, autoRebuy, addon)) {
            auto flag = [](bool On) { return On ? QStringLiteral("1") : QStringLiteral("0"); };
            add("rebuyallowed", flag(rebuyOrAddon));
            add("autorebuy", flag(autoRebuy));
            add("addonbuttonstate", flag(addon));
        }
        return DocumentText(doc);
    });
}

QString TProcessModule::GetLoggedXML() const
{
    return Compose("GetLoggedXML", [&] {
        // A missing Logged link counts as logged out, and then userid 0 and an empty login are
        // sent.
        const bool logged = FLinks.Logged && FLinks.Logged();
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("logged");
        Append(node, "userid", QString::number(logged && FLinks.UserID ? FLinks.UserID() : 0));
        Append(node, "userlogin", logged && FLinks.LoginName ? FLinks.LoginName() : QString());
        return DocumentText(doc);
    });
}

QString TProcessModule::GetChatStateXML() const
{
    // Built as plain text without Compose because the text is fixed except for one digit, so
    // building it cannot fail.
    const bool allowed = FLinks.ChatAllowed && FLinks.ChatAllowed();
    return QStringLiteral("<chatstate allow=\"") + (allowed ? QLatin1Char('1') : QLatin1Char('0')) +
           QStringLiteral("\"/>");
}

QString TProcessModule::GetBalanceXML(const TGameProcess &Process) const
{
    return Compose("Do_GetBalance", [&] {
        QString balance;
        QString reserved;
        // When the Balance link is missing or returns false, value and reserved go out as "0" and
        // the strings the link would fill are not converted.
        const bool known = FLinks.Balance && FLinks.Balance(Process.FCurrencyID, balance, reserved);
        QString sign;
        // An unknown currency id leaves sign empty, and the message is still sent.
        if (const TDataList *currency = Conversions.Currencies().FindChild(Process.FCurrencyID))
            sign = currency->GetString(QStringLiteral("sign"));
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("getuserbalance");
        Append(node, "id", QString::number(Process.FCurrencyID));
        Append(node, "value",
               known ? Conversions.Cur2Str(1, 2, TConversions::Str2Cur(balance)) : QStringLiteral("0"));
        Append(node, "reserved",
               known ? Conversions.Cur2Str(1, 2, TConversions::Str2Cur(reserved)) : QStringLiteral("0"));
        Append(node, "sign", sign);
        return DocumentText(doc);
    });
}

QString TProcessModule::GetChangeTableXML(int NewProcessID, const QString &ProcessName,
                                          const QString &Reason) const
{
    return Compose("GetChangeTableXML", [&] {
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("changetable");
        Append(node, "newprocessid", QString::number(NewProcessID));
        Append(node, "processname", ProcessName);
        Append(node, "reason", Reason);
        return DocumentText(doc);
    });
}

QString TProcessModule::GetAvatarLogoXML(int UserID) const
{
    return Compose("GetAvatarLogo", [&] {
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("getavatarlogo");
        Append(node, "userid", QString::number(UserID));
        // The picture under the name it was cached with. Until it is cached the view finds
        // no file under the fallback name and keeps the empty seat picture.
        const QString cached = FRequests.PlayerLogoPath ? FRequests.PlayerLogoPath(UserID) : QString();
        // With no cached path the fallback name is used; for example, user 42 gets FilesFolder()
        // followed by "42.jpg".
        Append(node, "path",
               cached.isEmpty() ? FilesFolder() + QString::number(UserID) + QStringLiteral(".jpg") : cached);
        return DocumentText(doc);
    });
}

QString TProcessModule::WindowStateXML(bool Active)
{
    return Active ? QStringLiteral("<windowstate active=\"1\"/>")
                  : QStringLiteral("<windowstate active=\"0\"/>");
}

QString TProcessModule::ConnectionXML(bool Connected)
{
    return QStringLiteral("<connection state=\"") +
           (Connected ? QStringLiteral("connected") : QStringLiteral("disconnected")) +
           QStringLiteral("\"/>");
}

// --- broadcasts ---

void TProcessModule::Broadcast(const char *Operation, const std::function<void(TGameProcess &)> &Body)
{
    // Only tables that are still loading or already running get the message. Each table's Body
    // runs in its own Guarded call, and the size is read again on every pass.
    for (size_t i = 0; i < FProcesses.size(); ++i) {
        TGameProcess &p = *FProcesses[i];
        if (p.FState == psLoading || p.FState == psRunning)
            Guarded(Operation, [&] { Body(p); });
    }
}

void TProcessModule::UpdateUserBalance()
{
    Broadcast("UpdateUserBalance", [this](TGameProcess &p) { Send(p, GetBalanceXML(p), false); });
}

void TProcessModule::UpdateOptions()
{
    Broadcast("UpdateOptions", [this](TGameProcess &p) { Send(p, GetOptionsXML(&p), false); });
}

void TProcessModule::UpdateLoginState()
{
    // A change of login state also changes the caption, so both the view message and the caption
    // are refreshed for each table.
    Broadcast("UpdateLoginState", [this](TGameProcess &p) {
        Send(p, GetLoggedXML(), false);
        UpdateCaption(p);
    });
}

void TProcessModule::UpdateChatState()
{
    Broadcast("UpdateChatState", [this](TGameProcess &p) { Send(p, GetChatStateXML(), false); });
}

void TProcessModule::UpdateWindowState(bool Active)
{
    // Unlike Broadcast, this sends only to running tables, and one Guarded call covers the whole
    // loop.
    Guarded("UpdateWindowState", [&] {
        for (size_t i = 0; i < FProcesses.size(); ++i) {
            TGameProcess &p = *FProcesses[i];
            // A table is told it is active only when Active is set and its own form reports the
            // active table; a table without a form always gets active="0".
            if (p.FState == psRunning)
                Send(p, WindowStateXML(Active && p.FForm && p.FForm->IsActiveTable()), false);
        }
    });
}

void TProcessModule::ShowBreak(int ProcessID, int Duration)
{
    Guarded("ShowBreak", [&] {
        // An unknown process id sends nothing.
        if (TGameProcess *p = FindProcess(ProcessID, 0))
            Send(*p, QStringLiteral("<breakstart duration=\"%1\"/>").arg(Duration), false);
    });
}

void TProcessModule::ShowAllIns()
{
    Guarded("ShowAllIns", [&] {
        // When not logged in, this method is registered to run again after login and the login
        // dialog opens, so the message appears once the user has logged in.
        if (!(FLinks.Logged && FLinks.Logged())) {
            FLinks.SetAfterLoginAction([this] { ShowAllIns(); });
            FLinks.ShowLogin();
            return;
        }
        // Clearing the after-login action stops an old retry from running on a later login.
        FLinks.SetAfterLoginAction(std::function<void()>());
        // A missing AllInsLeft link counts as zero All-Ins left.
        const int left = FLinks.AllInsLeft ? FLinks.AllInsLeft() : 0;
        cr::MessagePresenter().Present(
            TMessagePresenter::Kind::Info,
            QStringLiteral("You have %1 All-In remaining right now.\r\n\r\n").arg(left) +
                QStringLiteral("You get 1 All-In per 24 hour period."),
            QString());
    });
}

void TProcessModule::ResetAllIns()
{
    Guarded("ResetAllIns", [&] {
        if (!(FLinks.Logged && FLinks.Logged())) {
            FLinks.SetAfterLoginAction([this] { ResetAllIns(); });
            FLinks.ShowLogin();
            return;
        }
        FLinks.SetAfterLoginAction(std::function<void()>());
        const int left = FLinks.AllInsLeft ? FLinks.AllInsLeft() : 0;
        // A reset is requested only when none are left. For example, 0 left requests it with no
        // message, while 1 left shows a message and requests nothing.
        if (left < 1) {
            if (FRequests.ResetAllIn)
                FRequests.ResetAllIn();
            return;
        }
        cr::MessagePresenter().Present(
            TMessagePresenter::Kind::Info,
            QStringLiteral("You have %1 All-In remaining right now.\r\n\r\n").arg(left) +
                QStringLiteral("There is no need to have them reset."),
            QString());
    });
}

// --- the table window's own events ---

void TProcessModule::TableActivated(TGameProcess &Process, bool Active)
{
    Guarded("TableActivated", [&] {
        // Unlike UpdateWindowState, this sends the flag as given and does not ask the form.
        if (Process.FState == psRunning)
            Send(Process, WindowStateXML(Active), false);
    });
}

void TProcessModule::TableCloseQuery(TGameProcess &Process)
{
    // The window stays; the view ends the table and answers with its own "gamefinished".
    Send(Process, QStringLiteral("<gamefinished/>"), false);
}

void TProcessModule::ViewTerminated(TGameProcess &Process)
{
    Guarded("ViewTerminated", [&] {
        Logger.Log(QStringLiteral("ProcessModule.ViewTerminated ID: %1").arg(Process.FProcessID), 1, true);
        // A table that is already closing is not restarted.
        if (Process.FState == psClosing)
            return;
        // Whatever was queued for the lost page is superseded by the fresh start.
        Process.FQueue.clear();
        Process.FDeferredQueue.clear();
        // With the view marked not busy and not loaded, Pump holds every message until the
        // reloaded page sends "loaded" and the check-enter sequence runs again.
        Process.FBusy = false;
        Process.FViewLoaded = false;
        Process.FCheckEnterDone = false;
        // Every restart is counted: with FViewRestarts already at MaxViewRestarts, the next
        // restart hides and finishes the table. A session that is not established also finishes
        // it.
        if (++Process.FViewRestarts > MaxViewRestarts || !SessionEstablished()) {
            if (Process.FForm)
                Process.FForm->HideTable();
            FinishProcess(Process.FProcessID, Process.FRecordedHandID);
            return;
        }
        const QString movie = Process.MainMovie();
        // Without a movie to load, or a window to load it into, the table is finished instead.
        if (movie.isEmpty() || !Process.FForm) {
            FinishProcess(Process.FProcessID, Process.FRecordedHandID);
            return;
        }
        // Going back to loading makes Run_Action treat the next server actions as actions for an
        // opening table.
        Process.FState = psLoading;
        Process.FForm->LoadMovie(Process, movie);
    });
}
