/*
 * Holds the fixed lists of every (object, command) request and every client game action as
 * constant tables of string views over literals. The spans handed out stay valid for the whole
 * run. The membership checks scan a list linearly and compare names exactly, so case matters.
 * RequestWriter checks each top-level command here before writing it, and TParserModule::XMLInit
 * checks here before building a document.
 */
#include "net/RequestCatalogue.h"

#include <algorithm>

namespace cr {

namespace {

// Order does not affect lookup. The entry with the empty object is the handshake, which is sent
// without an envelope. A request missing from this table cannot be built by either writer.
constexpr RequestName kRequests[] = {
    {"", "connect"},
    // Object "api": lobby lists, tournaments, community, notes, hands, waiting lists.
    {"api", "apgetcountries"},
    {"api", "apgetstates"},
    {"api", "apgetcurrencies"},
    {"api", "apgetstats"},
    {"api", "apgetcategories"},
    {"api", "apupdatesummary"},
    {"api", "apgetprocesses"},
    {"api", "apgetprocessinfo"},
    {"api", "apcustomsupport"},
    {"api", "apgetnotes"},
    {"api", "apsavenotes"},
    {"api", "togettournaments"},
    {"api", "togettournamentinfo"},
    {"api", "togetinfo"},
    {"api", "togetplayers"},
    {"api", "togetprocesses"},
    {"api", "togetlevelsinfo"},
    {"api", "togetleaderboard"},
    {"api", "togetleaderpoints"},
    {"api", "aprequesthandhistory"},
    {"api", "apgethandrecords"},
    {"api", "apsaverecordedhands"},
    {"api", "apgetrecordedhands"},
    {"api", "apgetrecordedhandhistory"},
    {"api", "apcheckhandid"},
    {"api", "apresetallin"},
    {"api", "apgetwaitinglistinfo"},
    {"api", "apregisteratwaitinglist"},
    {"api", "apunregisterfromwaitinglist"},
    // Object "tournament".
    {"tournament", "toregister"},
    {"tournament", "tounregister"},
    {"tournament", "torebuy"},
    {"tournament", "toautorebuy"},
    // Object "filemanager".
    {"filemanager", "fmgetprocessfiles"},
    {"filemanager", "fmgetsystemfiles"},
    {"filemanager", "fmgetplayerlogo"},
    // Object "user".
    {"user", "uoregister"},
    {"user", "uoupdateprofile"},
    {"user", "uotransfermoneyto"},
    {"user", "uofindplayer"},
    {"user", "uoforgotpassword"},
    {"user", "uochangepassword"},
    {"user", "uochangeemail"},
    {"user", "uovalidateemail"},
    {"user", "uogetprofile"},
    {"user", "uogetstatistics"},
    {"user", "uologin"},
    {"user", "uologout"},
    // Object "account".
    {"account", "aogethistory"},
    {"account", "aogetbalanceinfo"},
    {"account", "aochangebalance"},
    {"account", "aogetmailingaddress"},
    {"account", "aochangemailingaddress"},
    {"account", "aodeposit"},
    {"account", "aowithdrawal"},
    // Object "gameadapter": one action for a table (see ClientGameActions).
    {"gameadapter", "gaaction"},
};

// Names checked by IsClientGameAction; a "gaaction" may hold only these.
constexpr std::string_view kGameActions[] = {"gacheckenter", "procinit", "wldecline"};

} // namespace

std::span<const RequestName> RequestCatalogue()
{
    return kRequests;
}

bool InRequestCatalogue(std::string_view Object, std::string_view Command)
{
    // Exact match on both parts: ("API", "apgetnotes") does not match ("api", "apgetnotes"), and
    // an object with the wrong command fails even when the command is listed under another object.
    return std::any_of(std::begin(kRequests), std::end(kRequests),
                       [&](const RequestName &r) { return r.Object == Object && r.Command == Command; });
}

std::span<const std::string_view> ClientGameActions()
{
    return kGameActions;
}

bool IsClientGameAction(std::string_view Action)
{
    // Exact, case-sensitive search; an empty action or "GACHECKENTER" returns false.
    return std::find(std::begin(kGameActions), std::end(kGameActions), Action) != std::end(kGameActions);
}

} // namespace cr
