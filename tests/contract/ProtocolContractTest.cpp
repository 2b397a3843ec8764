// The protocol contract: what the client sends against what the server answers, and the
// message tables of docs/table-protocol.md against the table view's handlers, the client's
// relay and the server's game messages. Adding a message on one side only fails here.
#include "../server/CardRoomTestServer.h"

#include "net/RequestCatalogue.h"
#include "tables/GameMessages.h"
#include "tables/MultiTabling.h"
#include "tables/PlayerNotes.h"
#include "tables/RecordedHands.h"
#include "tables/SessionStatistics.h"
#include "tables/TProcessModule.h"
#include "tables/TableHud.h"
#include "tables/TableProcess.h"
#include "tables/TablesModule.h"
#include "tables/WaitingLists.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>

namespace {

using Names = std::set<std::string>;
using Pair = std::pair<std::string, std::string>;

// Requests the client sends that the server deliberately leaves unanswered, with the reason.
const std::map<Pair, const char *> kNotServed = {};

// Commands the server answers that this client never sends, with the reason.
const std::map<Pair, const char *> kNotRequested = {
    {{"tournament", "togetinfo"}, "also taken in \"api\", where this client asks for it"},
    {{"tournament", "togetplayers"}, "also taken in \"api\", where this client asks for it"},
    {{"tournament", "togetprocesses"}, "also taken in \"api\", where this client asks for it"},
    {{"tournament", "togetlevelsinfo"}, "also taken in \"api\", where this client asks for it"},
    {{"api", "togetprocessplayers"},
     "the tournament module reads this reply but no window asks for a table's players yet"},
    {{"tournament", "togetprocessplayers"}, "as api/togetprocessplayers"},
};

// Elements of the server's game messages that the client consumes itself instead of passing
// them to the view.
const std::map<std::string, const char *> kConsumedByClient = {
    {"gacheckenter", "the client's check-enter request; the answer decides whether a password is asked"},
};

// Game actions inside a "gaaction" that the client sends on its own (not the view).
Names ClientGameActions()
{
    Names names;
    for (std::string_view name : cr::ClientGameActions())
        names.emplace(name);
    return names;
}

std::string Describe(const Names &names)
{
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? std::string("(none)") : text;
}

Names Minus(const Names &a, const Names &b)
{
    Names out;
    for (const std::string &name : a)
        if (!b.count(name))
            out.insert(name);
    return out;
}

QString ReadSource(const QString &relative)
{
    QFile file(QStringLiteral(CR_SOURCE_DIR "/") + relative);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << relative.toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The element names in the first column of the first table under the heading that starts
// with Heading ("| `<init>` | …", "| `<help/>`, `<viewlobby/>` | …", "| `sit` | …").
Names DocTable(const QString &doc, const QString &heading)
{
    Names names;
    const QStringList lines = doc.split(QLatin1Char('\n'));
    int at = 0;
    while (at < lines.size() && !lines[at].startsWith(heading))
        ++at;
    if (at == lines.size()) {
        ADD_FAILURE() << "no heading " << heading.toStdString();
        return names;
    }
    ++at;
    while (at < lines.size() && !lines[at].startsWith(QLatin1Char('|')))
        ++at;
    static const QRegularExpression element(QStringLiteral("`<?([a-z]+)[^`]*`"));
    for (at += 2; at < lines.size() && lines[at].startsWith(QLatin1Char('|')); ++at) {
        const QString firstCell = lines[at].section(QLatin1Char('|'), 1, 1);
        for (auto m = element.globalMatch(firstCell); m.hasNext();)
            names.insert(m.next().captured(1).toStdString());
    }
    EXPECT_FALSE(names.empty()) << "the table under " << heading.toStdString() << " is empty";
    return names;
}

// The keys of "export const <Table> = { name: handler, … };" in a view's script.
Names ScriptTable(const QString &script, const QString &table)
{
    Names names;
    const qsizetype start = script.indexOf(QStringLiteral("export const %1 = {").arg(table));
    const qsizetype end = script.indexOf(QStringLiteral("};"), start);
    if (start < 0 || end < 0) {
        ADD_FAILURE() << "no table " << table.toStdString();
        return names;
    }
    static const QRegularExpression key(QStringLiteral("^\\s*([a-z]+):"),
                                        QRegularExpression::MultilineOption);
    for (auto m = key.globalMatch(script.mid(start, end - start)); m.hasNext();)
        names.insert(m.next().captured(1).toStdString());
    return names;
}

// The literal names the view's scripts pass to Function ("send", "sendAction"). The bundle
// table.js is generated from the other scripts and left out.
Names ScriptCalls(const QString &function)
{
    Names names;
    const QRegularExpression call(QStringLiteral("\\b%1\\(ctx, '([a-z]+)'").arg(function));
    const QDir folder(QStringLiteral(CR_SOURCE_DIR "/tableviews/holdem"));
    for (const QString &file : folder.entryList({QStringLiteral("*.js")}, QDir::Files)) {
        if (file == QLatin1String("table.js"))
            continue;
        for (auto m = call.globalMatch(ReadSource(QStringLiteral("tableviews/holdem/") + file)); m.hasNext();)
            names.insert(m.next().captured(1).toStdString());
    }
    EXPECT_FALSE(names.empty()) << "no calls of " << function.toStdString();
    return names;
}

// Every element GameMessages writes for an engine event: each event kind once.
template <std::size_t... I> Names EventElements(std::index_sequence<I...>)
{
    pugi::xml_document doc;
    pugi::xml_node parent = doc.append_child("gaaction");
    const cr::GameMessages::FaceOf faces = [](int) { return cr::SeatFace{}; };
    (cr::GameMessages::AppendEvent(parent, cr::TableEvent(std::in_place_index<I>), cr::GameMessages::Observer,
                                   faces),
     ...);
    Names names;
    for (pugi::xml_node child : parent.children())
        names.insert(child.name());
    return names;
}

Names GameMessageElements()
{
    Names names = EventElements(std::make_index_sequence<std::variant_size_v<cr::TableEvent>>());
    // Snapshots are written under the name the caller gives: these two.
    names.insert({"procinit", "procstate"});
    return names;
}

// --- requests: client catalogue against the server's command registry ---------------------

class RequestContract : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FServer = new crtest::TestServer();
        ASSERT_TRUE(FServer->Start());
    }
    static void TearDownTestSuite()
    {
        delete FServer;
        FServer = nullptr;
    }
    static crtest::TestServer *FServer;
};
crtest::TestServer *RequestContract::FServer = nullptr;

TEST_F(RequestContract, EveryClientRequestIsAnsweredOrListedAsNotServed)
{
    const cr::CommandRegistry &registry = FServer->Server().Registry();
    for (const cr::RequestName &request : cr::RequestCatalogue()) {
        const Pair key{std::string(request.Object), std::string(request.Command)};
        const bool served = registry.Find(request.Object, request.Command) != nullptr;
        if (kNotServed.count(key))
            EXPECT_FALSE(served) << key.first << "/" << key.second
                                 << " is listed as not served but the server answers it";
        else
            EXPECT_TRUE(served) << "the client sends " << key.first << "/" << key.second
                                << " but the server has no command for it";
    }
}

TEST_F(RequestContract, EveryServerCommandIsRequestedOrListedAsNotRequested)
{
    for (const auto &[object, command] : FServer->Server().Registry().Keys()) {
        const bool requested = cr::InRequestCatalogue(object, command);
        if (kNotRequested.count({object, command}))
            EXPECT_FALSE(requested) << object << "/" << command
                                    << " is listed as not requested but the client sends it";
        else
            EXPECT_TRUE(requested) << "the server answers " << object << "/" << command
                                   << " but the client's request catalogue does not list it";
    }
}

TEST_F(RequestContract, EveryGameActionOfTheClientAndTheViewIsAnswered)
{
    auto *tables = dynamic_cast<cr::TablesModule *>(
        FServer->Server().Services().FindModule(cr::TablesModule::ModuleName));
    ASSERT_NE(tables, nullptr);
    Names served;
    for (const std::string &name : tables->ActionNames())
        served.insert(name);
    const Names documented = DocTable(ReadSource(QStringLiteral("docs/table-protocol.md")),
                                      QStringLiteral("### 3.5 View → `cardroomd`"));
    EXPECT_EQ(Minus(ClientGameActions(), served), Names{})
        << "client game actions the server does not answer";
    EXPECT_EQ(Minus(documented, served), Names{}) << "documented view actions the server does not answer";
    EXPECT_EQ(Minus(ScriptCalls(QStringLiteral("sendAction")), documented), Names{})
        << "actions the view sends that the table protocol does not list";
    // Whatever the server answers is sent by someone: the view (documented) or the client.
    Names sent = documented;
    sent.merge(ClientGameActions());
    EXPECT_EQ(Minus(served, sent), Names{})
        << "game actions the server answers that nobody sends: " << Describe(Minus(served, sent));
}

// --- the table protocol: doc against view, client relay and GameMessages --------------------

class TableProtocolContract : public ::testing::Test {
protected:
    QString FDoc = ReadSource(QStringLiteral("docs/table-protocol.md"));
};

TEST_F(TableProtocolContract, ServerGameMessagesAreDocumentedAndHandledByTheView)
{
    const Names documented = DocTable(FDoc, QStringLiteral("### 3.3 `cardroomd` → view"));
    const Names view = ScriptTable(ReadSource(QStringLiteral("tableviews/holdem/gamemsg.js")),
                                   QStringLiteral("GAME_HANDLERS"));
    Names consumed;
    for (const auto &[name, reason] : kConsumedByClient)
        consumed.insert(name);
    EXPECT_EQ(Minus(GameMessageElements(), documented), Names{})
        << "elements GameMessages writes that the table protocol does not list";
    EXPECT_EQ(Minus(Minus(documented, consumed), view), Names{})
        << "documented game messages the view has no handler for";
    EXPECT_EQ(Minus(view, documented), Names{})
        << "view handlers for game messages the table protocol does not list";
}

TEST_F(TableProtocolContract, ClientToViewMessagesMatchTheViewsHandlers)
{
    const Names documented = DocTable(FDoc, QStringLiteral("### Client → view"));
    const Names view = ScriptTable(ReadSource(QStringLiteral("tableviews/holdem/view.js")),
                                   QStringLiteral("CLIENT_HANDLERS"));
    EXPECT_EQ(documented, view);
}

TEST_F(TableProtocolContract, ViewToClientMessagesMatchTheClientsRelay)
{
    TProcessModule process;
    cr::PlayerNotes notes;
    cr::SessionStatistics statistics;
    cr::WaitingLists waiting;
    cr::RecordedHands hands;
    cr::TableHud hud;
    cr::MultiTabling tabling(process);
    Names relay;
    for (const std::string &name : process.ViewMessageNames())
        relay.insert(name);
    const Names documented = DocTable(FDoc, QStringLiteral("### View → client"));
    EXPECT_EQ(documented, relay);
    EXPECT_EQ(Minus(ScriptCalls(QStringLiteral("send")), documented), Names{})
        << "messages the view sends that the table protocol does not list";
}

} // namespace
