// Every request the client can send, with its exact text as the server receives it.
#include "NetTestSupport.h"

#include "core/TConversions.h"
#include "core/TDataList.h"
#include "net/RequestWriter.h"
#include "net/TParserModule.h"
#include "net/TTCPSocketModule.h"

#include <gtest/gtest.h>

#include <stdexcept>

using nettest::Framed;

namespace {

// One catalogue row: Name becomes the test-name suffix, Call sends one request through the parser
// and returns its success flag, and Expected is the XML body that Framed wraps before it is
// compared with the bytes the peer received.
struct RequestCase {
    const char *Name;
    std::function<bool(TParserModule &)> Call;
    const char *Expected;
};

// Lets gtest print a failing parameter by its row name rather than as raw bytes.
std::ostream &operator<<(std::ostream &out, const RequestCase &c)
{
    return out << c.Name;
}

// Fixture that fixes the parser's settings, user id and currency sign, and connects a real socket
// to a loopback peer, so each request's text can be read back from the peer exactly as it was
// sent.
class ConnectedParser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These two values reappear as affiliateid="5" and advertisementid="9" in the connect,
        // register and file manager rows.
        FSettings.SetString(QStringLiteral("AffiliateID"), QStringLiteral("5"));
        FSettings.SetString(QStringLiteral("AdvertisementID"), QStringLiteral("9"));
        FParser.SetSettings(&FSettings);
        // Every userid="77" in the expected texts comes from this source, not from the call's
        // arguments; GetPlayerLogo and GetNotes show a passed id written instead of it or beside
        // it.
        FParser.SetUserIDSource([] { return 77; });
        // Currency 1 gets the sign printed in the deposit and withdrawal amounts; TearDown clears
        // the currencies again so the entry does not carry over into later tests.
        Conversions.Currencies().GetOrAddChild(1)->SetString(QStringLiteral("sign"), QStringLiteral("$"));
        FSocket.SetHost(QStringLiteral("127.0.0.1"));
        FSocket.SetPort(FPeer.Port());
        // Connect only starts the connection, and both waits below must succeed before any request
        // is made, because a send on an unconnected socket returns false.
        FSocket.Connect();
        ASSERT_TRUE(FPeer.WaitForClient());
        ASSERT_TRUE(nettest::WaitUntil([&] { return FSocket.Connected(); }));
    }
    void TearDown() override { Conversions.Currencies().Clear(); }

    // The one frame the request put on the wire.
    QByteArray SentFrame()
    {
        // The frame is complete once its trailing marker has arrived; the wait's result is
        // ignored, so on a timeout the partial bytes are returned and the test's comparison fails
        // showing them.
        nettest::WaitUntil([&] { return FPeer.Received.endsWith("&2&2&2"); });
        return FPeer.Received;
    }

    // Captures log output for the whole test, which SecretsNeverReachTheLog searches.
    nettest::LogCapture FLog;
    // Loopback server: SetUp gives its port to the socket, and Received collects every byte the
    // client wrote.
    nettest::LoopbackPeer FPeer;
    TTCPSocketModule FSocket;
    TParserModule FParser;
    TDataList FSettings;
};

// Runs the connected fixture once per row of kRequests.
class RequestTextTest : public ConnectedParser, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTextTest, SendsExactText)
{
    // The call must report success first; otherwise nothing was written and SentFrame would only
    // time out.
    ASSERT_TRUE(GetParam().Call(FParser));
    EXPECT_EQ(SentFrame(), Framed(GetParam().Expected));
}

// Builds three recorded-hand slots with ids 1 to 3; with anyHands, slots 1 and 3 get hand ids 1001
// and 1003 and slot 2 gets 0, and without it every slot gets 0. The list is static so the returned
// reference outlives the call, and it is cleared first so each call starts from three fresh slots.
TDataList &RecordedSlots(bool anyHands)
{
    static TDataList recorded;
    recorded.Clear();
    for (int id = 1; id <= 3; ++id) {
        TDataList *slot = recorded.GetOrAddChild(id);
        // For id 1 this gives 1001 and for id 2 zero; the expected text shows that slots with hand
        // id 0 are left out while order keeps the slot id, so slot 3 is written as order="3".
        slot->SetInteger(QStringLiteral("handid"), anyHands && id != 2 ? 1000 + id : 0);
        slot->SetString(QStringLiteral("comment"),
                        id == 3 ? QStringLiteral("big \"pot\"") : QStringLiteral("c"));
    }
    return recorded;
}

// Both macros join string literals, so each expected text stays one compile-time literal; API
// wraps a body in the api object, OBJ in the named object.
#define API(body) "<objects><object name=\"api\">" body "</object></objects>"
#define OBJ(name, body) "<objects><object name=\"" name "\">" body "</object></objects>"

// Rows to note: UpdateLobby with zero ids sends only the summary, while nonzero ids add the
// process list and the process info; GetTournaments maps -7 to kind 1, -8 to kind 2 and any other
// id to kind 0; the Escaped, Login and Connect rows check that &, <, > and quotes are written as
// entities; an empty password is still written as password="".
const RequestCase kRequests[] = {
    {"Connect",
     [](TParserModule &p) { return p.Send_Connect("00AABBCCDDEE|001122334455", "10.0.0.2", "pc&1"); },
     "<connect csaid=\"1\" csabuild=\"201003183\" affiliateid=\"5\" advertisementid=\"9\" "
     "macaddress=\"00AABBCCDDEE|001122334455\" internalip=\"10.0.0.2\" internalhost=\"pc&amp;1\"/>"},
    {"Synchronize", [](TParserModule &p) { return p.Send_Synchronize(); },
     API("<apgetcountries/><apgetstates/><apgetcurrencies/><apgetstats/><apgetcategories/>")},
    {"UpdateSummary", [](TParserModule &p) { return p.Send_UpdateSummary(); }, API("<apupdatesummary/>")},
    {"UpdateLobbySummaryOnly", [](TParserModule &p) { return p.Send_UpdateLobby(0, 0); },
     API("<apupdatesummary/>")},
    {"UpdateLobbyAllThree", [](TParserModule &p) { return p.Send_UpdateLobby(4, 12); },
     API("<apupdatesummary/><apgetprocesses subcategoryid=\"4\"/><apgetprocessinfo processid=\"12\"/>")},
    {"GetProcesses", [](TParserModule &p) { return p.Send_GetProcesses(3); },
     API("<apgetprocesses subcategoryid=\"3\"/>")},
    {"GetProcessInfo", [](TParserModule &p) { return p.Send_GetProcessInfo(8); },
     API("<apgetprocessinfo processid=\"8\"/>")},
    {"CustomSupportEscaped", [](TParserModule &p) { return p.Send_CustomSupport("Q&A <1>", "say \"hi\""); },
     API("<apcustomsupport subject=\"Q&amp;A &lt;1&gt;\" message=\"say &quot;hi&quot;\"/>")},
    {"GetNotes", [](TParserModule &p) { return p.Send_GetNotes(5); },
     API("<apgetnotes userid=\"77\" foruserid=\"5\"/>")},
    {"SaveNotes", [](TParserModule &p) { return p.Send_SaveNotes(5, "bluffs"); },
     API("<apsavenotes userid=\"77\" foruserid=\"5\" notes=\"bluffs\"/>")},
    {"GetTournamentsTourneys", [](TParserModule &p) { return p.Send_GetTournaments(-7); },
     API("<togettournaments kind=\"1\"/>")},
    {"GetTournamentsSitAndGo", [](TParserModule &p) { return p.Send_GetTournaments(-8); },
     API("<togettournaments kind=\"2\"/>")},
    {"GetTournamentsOther", [](TParserModule &p) { return p.Send_GetTournaments(3); },
     API("<togettournaments kind=\"0\"/>")},
    {"GetTournamentInfo", [](TParserModule &p) { return p.Send_GetTournamentInfo(31); },
     API("<togettournamentinfo tournamentid=\"31\"/>")},
    {"GetTournamentDetails", [](TParserModule &p) { return p.Send_GetTournamentDetails(31); },
     API("<togetinfo tournamentid=\"31\"/>")},
    {"GetTournamentPlayers", [](TParserModule &p) { return p.Send_GetTournamentPlayers(31); },
     API("<togetplayers tournamentid=\"31\"/>")},
    {"GetTournamentProcesses", [](TParserModule &p) { return p.Send_GetTournamentProcesses(31); },
     API("<togetprocesses tournamentid=\"31\"/>")},
    {"GetLevelsInfo", [](TParserModule &p) { return p.Send_GetLevelsInfo(31); },
     API("<togetlevelsinfo tournamentid=\"31\"/>")},
    {"GetLeaderBoard", [](TParserModule &p) { return p.Send_GetLeaderBoard("thisweek"); },
     API("<togetleaderboard userid=\"77\" type=\"thisweek\"/>")},
    {"GetLeaderPoints",
     [](TParserModule &p) { return p.Send_GetLeaderPoints("2007-03-01", "2007-03-05 10:00:00.000"); },
     API("<togetleaderpoints userid=\"77\" fromtime=\"2007-03-01\" totime=\"2007-03-05 10:00:00.000\"/>")},
    {"RequestHandHistory", [](TParserModule &p) { return p.Send_RequestHandHistory(10, 0, -1); },
     API("<aprequesthandhistory userid=\"77\" lasthands=\"10\" handid=\"0\" direction=\"-1\"/>")},
    {"SaveRecordedHandsSkipsEmptySlots",
     [](TParserModule &p) { return p.Send_SaveRecordedHands(RecordedSlots(true)); },
     API("<apsaverecordedhands userid=\"77\"><hand order=\"1\" handid=\"1001\" comment=\"c\"/>"
         "<hand order=\"3\" handid=\"1003\" comment=\"big &quot;pot&quot;\"/></apsaverecordedhands>")},
    {"SaveRecordedHandsNone", [](TParserModule &p) { return p.Send_SaveRecordedHands(RecordedSlots(false)); },
     API("<apsaverecordedhands userid=\"77\"></apsaverecordedhands>")},
    {"GetRecordedHands", [](TParserModule &p) { return p.Send_GetRecordedHands(); },
     API("<apgetrecordedhands userid=\"77\"/>")},
    {"GetRecordedHandHistory", [](TParserModule &p) { return p.Send_GetRecordedHandHistory(900); },
     API("<apgetrecordedhandhistory userid=\"77\" handid=\"900\"/>")},
    {"CheckHandID", [](TParserModule &p) { return p.Send_CheckHandID(2, 900, "nice"); },
     API("<apcheckhandid userid=\"77\" order=\"2\" handid=\"900\" comment=\"nice\"/>")},
    {"ResetAllIn", [](TParserModule &p) { return p.Send_ResetAllIn(); },
     API("<apresetallin userid=\"77\"/>")},
    {"GetWaitingListInfo", [](TParserModule &p) { return p.Send_GetWaitingListInfo(12); },
     API("<apgetwaitinglistinfo processid=\"12\"/>")},
    {"RegisterAtWaitingList", [](TParserModule &p) { return p.Send_RegisterAtWaitingList(12, 3, 2); },
     API("<apregisteratwaitinglist processid=\"12\" groupid=\"3\" playerscount=\"2\"/>")},
    {"UnregisterFromWaitingList", [](TParserModule &p) { return p.Send_UnregisterFromWaitingList(12, 3); },
     API("<apunregisterfromwaitinglist processid=\"12\" groupid=\"3\"/>")},
    {"TournamentRegisterNoPassword", [](TParserModule &p) { return p.Send_TournamentRegister(31, ""); },
     OBJ("tournament", "<toregister tournamentid=\"31\" userid=\"77\" password=\"\"/>")},
    {"TournamentUnregister", [](TParserModule &p) { return p.Send_TournamentUnregister(31); },
     OBJ("tournament", "<tounregister tournamentid=\"31\" userid=\"77\"/>")},
    {"Rebuy", [](TParserModule &p) { return p.Send_Rebuy(31, 2); },
     OBJ("tournament", "<torebuy tournamentid=\"31\" userid=\"77\" value=\"2\"/>")},
    {"AutoRebuy", [](TParserModule &p) { return p.Send_AutoRebuy(31, 1); },
     OBJ("tournament", "<toautorebuy tournamentid=\"31\" userid=\"77\" value=\"1\"/>")},
    {"GetProcessFiles", [](TParserModule &p) { return p.Send_GetProcessFiles(12); },
     OBJ("filemanager", "<fmgetprocessfiles processid=\"12\" affiliateid=\"5\"/>")},
    {"GetSystemFiles", [](TParserModule &p) { return p.Send_GetSystemFiles(); },
     OBJ("filemanager", "<fmgetsystemfiles affiliateid=\"5\"/>")},
    {"GetPlayerLogo", [](TParserModule &p) { return p.Send_GetPlayerLogo(40); },
     OBJ("filemanager", "<fmgetplayerlogo userid=\"40\"/>")},
    {"Register",
     [](TParserModule &p) {
         // The true flag is written as showlocation="1" and placed before location, although it
         // follows location among the arguments.
         return p.Send_Register("ann", "s3cret", "Ann", "Lee", "a@b.c", "Oslo", true, 2);
     },
     OBJ("user", "<uoregister loginname=\"ann\" password=\"s3cret\" firstname=\"Ann\" lastname=\"Lee\" "
                 "email=\"a@b.c\" showlocation=\"1\" location=\"Oslo\" sexid=\"2\" affiliateid=\"5\" "
                 "advertisementid=\"9\"/>")},
    {"UpdateProfile",
     [](TParserModule &p) { return p.Send_UpdateProfile("Ann", "Lee", "Oslo", false, 6, 2); },
     OBJ("user", "<uoupdateprofile userid=\"77\" firstname=\"Ann\" lastname=\"Lee\" location=\"Oslo\" "
                 "avatarid=\"6\" sexid=\"2\" showlocation=\"0\" emailalerts=\"0\" buddyalerts=\"0\"/>")},
    {"TransferMoneyTo", [](TParserModule &p) { return p.Send_transfermoneyto(77, 50, "ann", "bob"); },
     OBJ("user", "<uotransfermoneyto userid=\"77\" amount=\"50\" transferfrom=\"ann\" transferto=\"bob\"/>")},
    {"FindPlayerEscaped", [](TParserModule &p) { return p.Send_FindPlayer("R&\"D\""); },
     OBJ("user", "<uofindplayer userid=\"77\" playername=\"R&amp;&quot;D&quot;\"/>")},
    {"ForgotPassword",
     [](TParserModule &p) { return p.Send_ForgotPassword("ann", "Ann", "Lee", "a@b.c", "Oslo", 2); },
     OBJ("user",
         "<uoforgotpassword emaildirection=\"1\" loginname=\"ann\" firstname=\"Ann\" lastname=\"Lee\" "
         "email=\"a@b.c\" location=\"Oslo\" sexid=\"2\"/>")},
    {"ChangePassword", [](TParserModule &p) { return p.Send_ChangePassword("new1", "old1"); },
     OBJ("user", "<uochangepassword userid=\"77\" newpassword=\"new1\" oldpassword=\"old1\"/>")},
    {"ChangeEMail", [](TParserModule &p) { return p.Send_ChangeEMail("a@b.c"); },
     OBJ("user", "<uochangeemail userid=\"77\" email=\"a@b.c\"/>")},
    {"ValidateEmail", [](TParserModule &p) { return p.Send_ValidateEmail(4321); },
     OBJ("user", "<uovalidateemail userid=\"77\" validationcode=\"4321\"/>")},
    {"GetProfile", [](TParserModule &p) { return p.Send_GetProfile(); },
     OBJ("user", "<uogetprofile userid=\"77\"/>")},
    {"GetStatistics", [](TParserModule &p) { return p.Send_GetStatistics(); },
     OBJ("user", "<uogetstatistics userid=\"77\"/>")},
    {"Login", [](TParserModule &p) { return p.Send_Login("ann", "pw<&>"); },
     OBJ("user", "<uologin loginname=\"ann\" password=\"pw&lt;&amp;&gt;\"/>")},
    {"Logout", [](TParserModule &p) { return p.Send_Logout(); }, OBJ("user", "<uologout userid=\"77\"/>")},
    {"GetHistoryBlankBeforeClose",
     [](TParserModule &p) {
         // The encoded dates are written as year-month-day, and this command's text keeps a blank
         // before the closing "/>", which the row name records.
         return p.Send_GetHistory(2, 50, cr::EncodeDate(2007, 3, 5), cr::EncodeDate(2007, 4, 1));
     },
     OBJ("account",
         "<aogethistory userid=\"77\" currencytypeid=\"2\" toplast=\"50\" datestart=\"2007-03-05\" "
         "dateend=\"2007-04-01\" />")},
    {"GetBalanceInfo", [](TParserModule &p) { return p.Send_GetBalanceInfo(); },
     OBJ("account", "<aogetbalanceinfo userid=\"77\"/>")},
    {"ChangeBalance", [](TParserModule &p) { return p.Send_ChangeBalance(77); },
     OBJ("account", "<aochangebalance userid=\"77\" currencytypeid=\"1\" amount=\"1000\" type=\"1\" "
                    "reason=\"Player request\"/>")},
    {"GetMailingAddress", [](TParserModule &p) { return p.Send_GetMailingAddress(); },
     OBJ("account", "<aogetmailingaddress userid=\"77\"/>")},
    {"ChangeMailingAddress",
     [](TParserModule &p) {
         // The last two arguments are stateid 7 and countryid 160, while the written text puts
         // countryid first; address2 stays present even though it is empty.
         return p.Send_ChangeMailingAddress("Ann", "Lee", "1 Main", "", "Oslo", "OS", "0150", "555", 7, 160);
     },
     OBJ("account",
         "<aochangemailingaddress userid=\"77\" firstname=\"Ann\" lastname=\"Lee\" address1=\"1 Main\" "
         "address2=\"\" city=\"Oslo\" countryid=\"160\" stateid=\"7\" province=\"OS\" zip=\"0150\" "
         "phone=\"555\"/>")},
    {"DepositWithCard",
     [](TParserModule &p) {
         // FromRaw counts ten-thousandths, so 255000 prints as $25.50, and the Withdrawal row's
         // raw 1250 prints as $0.13, rounding the half cent up; the second argument 1 adds a card
         // element named mastercard that carries the card fields.
         return p.Send_Deposit(2, 1, TCurrency::FromRaw(255000), "4111111111111111", "123", "07", "2030");
     },
     OBJ("account",
         "<aodeposit userid=\"77\" currencytypeid=\"2\" amount=\"$25.50\"><card name=\"mastercard\" "
         "number=\"4111111111111111\" cvv=\"123\" expmonth=\"07\" expyear=\"2030\"/></aodeposit>")},
    {"DepositWithoutCard",
     [](TParserModule &p) {
         // With 3 as the second argument no card element is written, and the card fields passed in
         // are left out of the text.
         return p.Send_Deposit(2, 3, TCurrency::FromInteger(10), "4111", "1", "01", "2030");
     },
     OBJ("account", "<aodeposit userid=\"77\" currencytypeid=\"2\" amount=\"$10.00\"/>")},
    {"Withdrawal", [](TParserModule &p) { return p.Send_Withdrawal(2, TCurrency::FromRaw(1250)); },
     OBJ("account", "<aowithdrawal userid=\"77\" currencytypeid=\"2\" amount=\"$0.13\"/>")},
    {"DeclineWaitingList", [](TParserModule &p) { return p.Send_DeclineWaitingList(12, "timeout"); },
     OBJ("gameadapter",
         "<gaaction processid=\"12\"><wldecline userid=\"77\" reason=\"timeout\"/></gaaction>")},
    {"CheckEnter", [](TParserModule &p) { return p.Send_CheckEnter(12); },
     OBJ("gameadapter", "<gaaction processid=\"12\"><gacheckenter userid=\"77\"/></gaaction>")},
    {"ProcInit", [](TParserModule &p) { return p.Send_procinit(12, ""); },
     OBJ("gameadapter", "<gaaction processid=\"12\"><procinit password=\"\"/></gaaction>")},
};

// The name generator makes each row its own test named after Name, so names must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Catalogue, RequestTextTest, ::testing::ValuesIn(kRequests),
                         [](const auto &info) { return std::string(info.param.Name); });

// Builds a request by hand through XMLInit and XMLSend and checks that it gets the same envelope
// and framing as the Send_ methods.
TEST_F(ConnectedParser, DocumentRequestsUseTheSameEnvelope)
{
    pugi::xml_document doc;
    pugi::xml_node node;
    // XMLInit puts the command element inside the account object's envelope and hands it back in
    // node, so attributes can be added to it.
    ASSERT_TRUE(FParser.XMLInit(doc, okAccount, "aogetbalanceinfo", node));
    node.append_attribute("userid") = "77";
    // The quote and ampersand here must come out as entities, which shows that escaping happens
    // when the document is written, not when the attribute is set.
    node.append_attribute("note") = "a&b\"c";
    ASSERT_TRUE(FParser.XMLSend(doc));
    EXPECT_EQ(SentFrame(),
              Framed(OBJ("account", "<aogetbalanceinfo userid=\"77\" note=\"a&amp;b&quot;c\"/>")));
}

// Sends three requests that carry a password, card number and code, or new and old passwords, then
// searches the captured log.
TEST_F(ConnectedParser, SecretsNeverReachTheLog)
{
    ASSERT_TRUE(FParser.Send_Login("ann", "hunter2"));
    ASSERT_TRUE(
        FParser.Send_Deposit(2, 0, TCurrency::FromInteger(5), "4111111111111111", "987", "01", "2030"));
    ASSERT_TRUE(FParser.Send_ChangePassword("brandnew", "oldone"));
    const QString log = FLog.Text();
    // Confirms the requests were logged at all, so the absence checks below cannot pass on an
    // empty log.
    EXPECT_TRUE(log.contains(QStringLiteral("loginname=\"ann\"")));
    // Streaming the value names which secret leaked when a check fails.
    for (const char *secret : {"hunter2", "4111111111111111", "987", "brandnew", "oldone"})
        EXPECT_FALSE(log.contains(QLatin1String(secret))) << secret;
}

// With no connection made, sends report false, nothing is queued for later, and no failure line is
// logged.
TEST(RequestWhileDisconnected, ReturnsFalseWithoutFailureLine)
{
    nettest::LogCapture log;
    TTCPSocketModule socket;
    TParserModule parser;
    EXPECT_FALSE(parser.Send_Login("ann", "pw"));
    EXPECT_FALSE(parser.Send_CheckEnter(3));
    // Zero queued chunks shows that the refused requests were not buffered to go out on a later
    // connect.
    EXPECT_EQ(socket.QueuedChunks(), 0u);
    EXPECT_FALSE(log.Contains(QStringLiteral("failed")));
}

} // namespace

namespace {

// A request outside the catalogue never reaches the wire, whichever way it is built.
TEST(RequestCatalogue, CommandsOutsideTheCatalogueAreRefused)
{
    // RequestWriter throws logic_error for a command name that is not in its catalogue.
    EXPECT_THROW(cr::RequestWriter("api").Empty("apnosuchthing", {}), std::logic_error);
    // A known command under an object it does not belong to is refused the same way.
    EXPECT_THROW(cr::RequestWriter("user").Open("apgetprocesses", {}), std::logic_error); // wrong object
    // Elements inside a command are the command's own business.
    EXPECT_NO_THROW(cr::RequestWriter("api")
                        .Open("apsaverecordedhands", {})
                        .Empty("hand", {})
                        .Close("apsaverecordedhands"));
    // XMLInit reports an unknown command by returning false instead of throwing; the second call
    // shows a command it accepts even though no row above sends it.
    TParserModule parser;
    pugi::xml_document doc;
    pugi::xml_node node;
    EXPECT_FALSE(parser.XMLInit(doc, okApi, "apnosuchthing", node));
    EXPECT_TRUE(parser.XMLInit(doc, okApi, "apgethandrecords", node));
}

} // namespace
