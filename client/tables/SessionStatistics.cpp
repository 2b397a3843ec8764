/*
 * Counts the player's actions and results for each poker type from the tables' "gamestats"
 * messages, and turns the counts into the percentages a statistics window shows. FStatistics has
 * one child per poker type, whose integer attributes are counters; GameStats routes each message
 * by its name attribute, and Refresh turns the child of the selected type into a StatisticsView.
 * The counts are saved to Statistics.xml on destruction and on reset, and are reloaded at
 * construction only when the preserve setting is on. Each save also appends a snapshot to a log
 * file when the logging setting is on.
 */
#include "tables/SessionStatistics.h"

#include "core/AppOptions.h"
#include "core/DateTime.h"
#include "core/Guarded.h"
#include "core/TLogger.h"
#include "core/TSessionModule.h"
#include "net/TParserModule.h"
#include "tables/KeptFile.h"
#include "tables/TProcessModule.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sstream>
#include <stdexcept>

// Set at the end of construction; the destructor clears it only while it still points at this
// object.
cr::SessionStatistics *SessionStats = nullptr;

namespace cr {

namespace {

// Stage counters are named with this prefix plus the lower-case stage name, e.g. "foldon_flop".
const QString StagePrefix = QStringLiteral("foldon_");

QString Attr(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).as_string());
}

// Text that is not a whole number after trimming gives 0, which the handlers treat as no poker
// type.
int IntOf(const QString &Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Counter names come straight from the messages, so any new action or result name gets a counter
// of its own. For example, a counter at 4 grown by 1 becomes 5.
void Grow(TDataList &Game, const QString &Name, int By)
{
    Game.SetInteger(Name, Game.GetInteger(Name) + By);
}

// Whole percent, rounded down; "0 %" when there is nothing to divide by.
QString Percent(long long Part, long long Whole)
{
    // For example, Part 2 and Whole 3 give "66 %".
    return QString::number(Whole > 0 ? Part * 100 / Whole : 0) + QStringLiteral(" %");
}

} // namespace

// These arrays are parallel by index: ActionNames are the captions for the counters in
// ActionCounters. The last stage caption is empty.
const std::array<const char *, 6> StatisticsView::ActionNames = {
    "Fold:", "Check:", "Call:", "Bet:", "Raise:", "Re-raise:"};
const std::array<const char *, 6> StatisticsView::ActionCounters = {"fold", "check", "call",
                                                                    "bet",  "raise", "reraise"};
const std::array<const char *, 6> StatisticsView::StageCaptions = {
    "Pre-flop:", "Flop:", "Turn:", "River:", "No fold:", ""};

// The captions a view shows before any refresh.
StatisticsView::StatisticsView()
{
    FlopsSeenName = QStringLiteral("Flops seen:");
    WinFlopsSeenName = QStringLiteral("Win % if flop seen:");
    for (size_t i = 0; i < StageNames.size(); ++i)
        StageNames[i] = QLatin1String(StageCaptions[i]);
}

// One "Name Value" line per row, joined with CRLF, e.g. "Session hands: 12".
QString StatisticsView::ClipboardText() const
{
    QStringList lines;
    auto line = [&lines](const QString &Name, const QString &Value) {
        lines << Name + QLatin1Char(' ') + Value;
    };
    line(QStringLiteral("Session start:"), SessionStart);
    line(QStringLiteral("Session hands:"), SessionGames);
    line(QStringLiteral("Hands won:"), GamesWon);
    line(QStringLiteral("Showdowns won:"), ShowdownsWon);
    line(FlopsSeenName, FlopsSeen);
    line(WinFlopsSeenName, WinFlopsSeen);
    lines << QStringLiteral("Your actions...");
    for (size_t i = 0; i < Actions.size(); ++i)
        line(QLatin1String(ActionNames[i]), Actions[i]);
    lines << QStringLiteral("Where you fold...");
    for (size_t i = 0; i < StageNames.size(); ++i)
        line(StageNames[i], StageValues[i]);
    return lines.join(QStringLiteral("\r\n"));
}

SessionStatistics::SessionStatistics(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("SessionStatistics"));
    // The default request asked for at session start; it does nothing while the parser module
    // global is null.
    RequestRecordedHands = [] {
        if (ParserModule)
            ParserModule->Send_GetRecordedHands();
    };
    // Loaded before the global is published and before the handler is registered.
    LoadStatistics();
    SessionStats = this;
    if (ProcessModule)
        ProcessModule->SetViewHandler(
            "gamestats", [this](TGameProcess &, const pugi::xml_node &Node) { GameStats(Node); });
}

SessionStatistics::~SessionStatistics()
{
    if (ProcessModule)
        ProcessModule->SetViewHandler("gamestats", nullptr);
    SaveStatistics();
    if (SessionStats == this)
        SessionStats = nullptr;
}

void SessionStatistics::Guarded(const char *Operation, const std::function<void()> &Body) const
{
    cr::Guarded("ProcessModule", Operation, Body);
}

QString SessionStatistics::FileName() const
{
    return (FFolder.isEmpty() ? AppOptions::DataDir() : FFolder) + QStringLiteral("Statistics.xml");
}

QString SessionStatistics::LogFileName() const
{
    return (FFolder.isEmpty() ? AppOptions::DataDir() : FFolder) + QStringLiteral("StatisticsLog.xml");
}

bool SessionStatistics::Setting(const char *Name)
{
    // Reads false when there is no session module.
    return SessionModule && SessionModule->Settings().GetBoolean(QLatin1String(Name));
}

void SessionStatistics::ToggleSetting(const char *Name)
{
    // Flips the current value; does nothing without a session module.
    if (SessionModule)
        SessionModule->Settings().SetBoolean(QLatin1String(Name), !Setting(Name));
}

void SessionStatistics::LoadStatistics()
{
    Guarded("LoadStatistics", [&] {
        // With the preserve setting off, the counts start empty. ContinueSession records the
        // setting alongside the counts.
        if (Setting(PreserveSetting)) {
            KeptFile::Load(FStatistics, FileName());
            RestoreStageNames();
        }
        FStatistics.SetBoolean(QStringLiteral("ContinueSession"), Setting(PreserveSetting));
    });
}

void SessionStatistics::RestoreStageNames()
{
    // Counters stored with a space after "foldon" are renamed to the underscore form, e.g. "foldon
    // flop" becomes "foldon_flop", so they add up with the counters that Stats_GameStarted and
    // Stats_GameFinished use.
    const QString stored = QStringLiteral("foldon ");
    for (int c = 0; c < FStatistics.ChildCount(); ++c) {
        TDataList *game = FStatistics.GetChild(c);
        if (!game)
            continue;
        for (int a = 0; a < game->AttributeCount(); ++a) {
            const QString name = game->GetAttributeName(a);
            if (name.startsWith(stored))
                game->SetAttributeName(a, StagePrefix + name.mid(stored.size()));
        }
    }
}

void SessionStatistics::SaveStatistics()
{
    // Stamps the save time first. A failed file save is only logged, and the log is appended only
    // when the logging setting is on.
    FStatistics.SetDateTime(QStringLiteral("Recorded"), Now());
    if (!FStatistics.SaveToFile(FileName(), QStringLiteral("GameStatistics")))
        Logger.Log(QStringLiteral("ProcessModule.SaveStatistics failed"), 1);
    if (Setting(LoggingSetting))
        Guarded("SaveStatistics", [&] { AppendLog(); });
}

void SessionStatistics::AppendLog()
{
    const QString name = LogFileName();
    pugi::xml_document doc;
    bool loaded = false;
    // An existing log is kept only if it parses and its root is GameStatisticsLog.
    if (QFileInfo::exists(name)) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            loaded = doc.load_buffer(bytes.constData(), size_t(bytes.size())) &&
                     QLatin1String(doc.document_element().name()) == QLatin1String("GameStatisticsLog");
        }
        // A damaged log is renamed aside rather than overwritten, so its content is not lost, and
        // a new document is started.
        if (!loaded) {
            const QString aside = KeptFile::SetAsideName(name);
            QFile::rename(name, aside);
            Logger.Log(QStringLiteral("Damaged file %1 set aside as %2, starting empty").arg(name, aside), 1);
            doc.reset();
        }
    }
    if (!loaded)
        doc.append_child("GameStatisticsLog");
    // Each save appends one entry holding all the current counts.
    pugi::xml_node entry = doc.document_element().append_child("GameStatistics");
    FStatistics.SaveToXMLNode(entry, true);
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    QByteArray text = QByteArray::fromStdString(out.str());
    // CRLF is first turned into LF, so that turning every LF into CRLF cannot produce CR CR LF.
    text.replace("\r\n", "\n");
    text.replace("\n", "\r\n");
    // QSaveFile replaces the log only on commit, so a failed write leaves the previous log in
    // place; the failure is thrown as an exception.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw std::runtime_error("the statistics log cannot be written");
}

void SessionStatistics::ResetStatistics()
{
    // The counts are saved, and logged, before they are zeroed. Only counters above 0 are reset,
    // and the others are left as they are.
    Guarded("ResetStatistics", [&] {
        SaveStatistics();
        for (int c = 0; c < FStatistics.ChildCount(); ++c) {
            TDataList *game = FStatistics.GetChild(c);
            if (!game)
                continue;
            for (int a = 0; a < game->AttributeCount(); ++a) {
                const QString name = game->GetAttributeName(a);
                if (game->GetInteger(name) > 0)
                    game->SetInteger(name, 0);
            }
        }
        OnStatisticsRefresh();
        // The empty counts are saved with ContinueSession false, and the flag is then put back to
        // match the setting.
        FStatistics.SetBoolean(QStringLiteral("ContinueSession"), false);
        SaveStatistics();
        FStatistics.SetBoolean(QStringLiteral("ContinueSession"), Setting(PreserveSetting));
    });
}

void SessionStatistics::StartStatisticsSession()
{
    Guarded("StartStatisticsSession", [&] {
        // Starts a session only by stamping its start; the counters are kept.
        FStatistics.SetString(QStringLiteral("SessionStart"), DateTimeToText(Now()));
        OnStatisticsRefresh();
        if (RequestRecordedHands)
            RequestRecordedHands();
    });
}

void SessionStatistics::ShowStatistics()
{
    Guarded("ShowStatistics", [&] { OnStatisticsShow(); });
}

void SessionStatistics::SelectStatisticsGame(int PokerType)
{
    FStatisticsPokerType = PokerType;
    OnStatisticsRefresh();
}

void SessionStatistics::GameStats(const pugi::xml_node &Node)
{
    // Each message is routed by its name attribute. Every message except "show" refreshes the
    // views afterwards, because "show" opens the window itself.
    static const std::pair<const char *, Handler> handlers[] = {
        {"show", &SessionStatistics::Stats_Show},
        {"gamestarted", &SessionStatistics::Stats_GameStarted},
        {"gameaction", &SessionStatistics::Stats_GameAction},
        {"gamefinished", &SessionStatistics::Stats_GameFinished},
    };
    Guarded("GameStats", [&] {
        const QString name = Attr(Node, "name");
        for (const auto &[message, handler] : handlers)
            if (name == QLatin1String(message)) {
                (this->*handler)(Node);
                if (name != QLatin1String("show"))
                    OnStatisticsRefresh();
                return;
            }
    });
}

void SessionStatistics::Stats_Show(const pugi::xml_node &Node)
{
    // Selects the type the window shows; text that is not a number selects 0, which Refresh finds
    // no game for.
    FStatisticsPokerType = IntOf(Attr(Node, "pokertype"));
    OnStatisticsShow();
}

void SessionStatistics::Stats_GameStarted(const pugi::xml_node &Node)
{
    // A missing or non-positive poker type is ignored; the same check guards the other two
    // counting handlers.
    const int type = IntOf(Attr(Node, "pokertype"));
    if (type <= 0)
        return;
    TDataList *game = FStatistics.GetOrAddChild(type);
    // Copies the captions Refresh uses for the game and its flop rows.
    for (const char *name : {"gamename", "flopname", "winflopname"})
        game->SetString(QLatin1String(name), Attr(Node, name));
    for (pugi::xml_node stage = Node.first_child(); stage; stage = stage.next_sibling()) {
        if (stage.type() != pugi::node_element)
            continue;
        // Creates a zero counter for each stage the game has, so Refresh can list stages before
        // any fold; existing counts are kept.
        const QString counter = StagePrefix + Attr(stage, "name").toLower();
        if (!game->HasAttribute(counter))
            game->SetInteger(counter, 0);
    }
}

void SessionStatistics::Stats_GameAction(const pugi::xml_node &Node)
{
    const int type = IntOf(Attr(Node, "pokertype"));
    if (type <= 0)
        return;
    TDataList *game = FStatistics.GetOrAddChild(type);
    // The action is lower-cased to its counter name, e.g. "Raise" becomes "raise", which
    // ActionCounters reads. actionsall counts every action message, even one without an action
    // name.
    const QString action = Attr(Node, "action").toLower();
    if (!action.isEmpty())
        Grow(*game, action, 1);
    Grow(*game, QStringLiteral("actionsall"), 1);
}

void SessionStatistics::Stats_GameFinished(const pugi::xml_node &Node)
{
    const int type = IntOf(Attr(Node, "pokertype"));
    if (type <= 0)
        return;
    TDataList *game = FStatistics.GetOrAddChild(type);
    // The result names the counter; Refresh reads "won" and "lose" as the hands played.
    const QString result = Attr(Node, "result").toLower();
    if (!result.isEmpty())
        Grow(*game, result, 1);
    // The showdown counters grow by the numbers the message carries, not by 1.
    Grow(*game, QStringLiteral("showdowncount"), IntOf(Attr(Node, "showdowncount")));
    Grow(*game, QStringLiteral("winshowdowncount"), IntOf(Attr(Node, "winshowdowncount")));
    // flopseen grows with every finished game, while flopparticipate grows only when the attribute
    // is exactly "1".
    Grow(*game, QStringLiteral("flopseen"), 1);
    if (Attr(Node, "flopparticipate") == QLatin1String("1")) {
        Grow(*game, QStringLiteral("flopparticipate"), 1);
        if (result == QLatin1String("won"))
            Grow(*game, QStringLiteral("winflopseen"), 1);
    }
    // The fold stage is lower-cased into its counter, e.g. "Turn" adds 1 to "foldon_turn".
    Grow(*game, StagePrefix + Attr(Node, "foldon").toLower(), 1);
}

void SessionStatistics::Refresh(StatisticsView &View) const
{
    View.SessionStart = FStatistics.GetString(QStringLiteral("SessionStart"));
    const TDataList *game = FStatistics.FindChild(FStatisticsPokerType);
    // Restores the fixed captions, with "0 %" for every row except the last, which stays empty
    // like its caption.
    const auto fixedStages = [&View] {
        for (size_t i = 0; i < View.StageNames.size(); ++i) {
            View.StageNames[i] = QLatin1String(StatisticsView::StageCaptions[i]);
            View.StageValues[i] = i + 1 < View.StageNames.size() ? QStringLiteral("0 %") : QString();
        }
    };
    // No data for the selected type: everything shows zero.
    if (!game) {
        View.Caption = QStringLiteral("Statistics");
        View.SessionGames = QStringLiteral("0");
        View.GamesWon = View.ShowdownsWon = View.FlopsSeen = View.WinFlopsSeen = QStringLiteral("0 %");
        View.FlopsSeenName = QStringLiteral("Flops seen:");
        View.WinFlopsSeenName = QStringLiteral("Win % if flop seen:");
        for (QString &action : View.Actions)
            action = QStringLiteral("0 %");
        fixedStages();
        return;
    }
    const auto count = [game](const char *Name) -> long long {
        return game->GetInteger(QLatin1String(Name));
    };
    // Hands are won plus lost games, e.g. 3 won and 9 lost give 12 hands and "25 %" won.
    const long long hands = count("won") + count("lose");
    View.Caption = QStringLiteral("Statistics - ") + game->GetString(QStringLiteral("gamename"));
    View.SessionGames = QString::number(hands);
    View.GamesWon = Percent(count("won"), hands);
    View.ShowdownsWon = Percent(count("winshowdowncount"), count("showdowncount"));
    View.FlopsSeen = Percent(count("flopparticipate"), count("flopseen"));
    View.FlopsSeenName = game->GetString(QStringLiteral("flopname")) + QLatin1Char(':');
    // The flop-win rate is taken over the flops the player took part in, not over all flops.
    View.WinFlopsSeen = Percent(count("winflopseen"), count("flopparticipate"));
    View.WinFlopsSeenName = game->GetString(QStringLiteral("winflopname")) + QLatin1Char(':');
    // Each action's share of all actions, e.g. 5 folds out of 20 actions give "25 %".
    const long long all = count("actionsall");
    for (size_t i = 0; i < View.Actions.size(); ++i)
        View.Actions[i] =
            all > 0 ? Percent(count(StatisticsView::ActionCounters[i]), all) : QStringLiteral("0 %");
    if (hands <= 0) {
        fixedStages();
        return;
    }
    size_t next = 0;
    // Stage rows follow the order of the counter attributes, and only as many are shown as the
    // view has rows.
    for (int a = 0; a < game->AttributeCount() && next < View.StageNames.size(); ++a) {
        const QString name = game->GetAttributeName(a);
        if (!name.startsWith(StagePrefix))
            continue;
        QString stage = name.mid(StagePrefix.size());
        // "foldon_flop" becomes the caption "Flop:", with a percentage taken over the hands
        // played.
        if (!stage.isEmpty())
            stage[0] = stage[0].toUpper();
        View.StageNames[next] = stage + QLatin1Char(':');
        View.StageValues[next] = Percent(game->GetInteger(name), hands);
        ++next;
    }
}

} // namespace cr
