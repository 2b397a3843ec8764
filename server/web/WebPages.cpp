/*
 * Serves the fixed web pages the client opens: a welcome page that links to the help pages, one
 * route for each help page, a network status page filled from a callback, and a cashier band built
 * from query parameters. Every page except the cashier band goes through Page, which puts an
 * escaped title and an unescaped HTML body into one shared layout. Html sends the result as UTF-8
 * HTML. The help bodies are inserted as they are, while any text taken from a request is escaped
 * first.
 */
#include "web/WebPages.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QUrlQuery>

namespace cr {

namespace {
// Every route in this file answers through this helper, so none of them sets an error status.
QHttpServerResponse Html(const QString &page)
{
    return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), page.toUtf8());
}

// The help pages: path, title, body.
struct HelpPage {
    // Path serves both as the route and as the link target on the welcome page.
    const char *Path;
    const char *Title;
    // Body is HTML and is inserted without escaping.
    const char *Body;
};

// An entry added here gets its own route and a link on the welcome page, both in the order of this
// table.
const HelpPage HelpPages[] = {
    {"/support_commonquestions", "Common questions",
     "<h2>How do I get play chips?</h2><p>Choose <em>Get play chips</em> in the lobby menu while your "
     "play-money "
     "balance is below 200. You can ask three times an hour.</p>"
     "<h2>I forgot my password.</h2><p>Use <em>Forgot password</em> in the login window. Enter the details "
     "you "
     "registered with; a new password is sent to your e-mail address.</p>"
     "<h2>Why must I validate my e-mail address?</h2><p>A validated address lets us reach you about your "
     "account "
     "and is needed for the table chat. The code is sent when you register or change the address.</p>"
     "<h2>The client says the servers are unreachable.</h2><p>Check your connection, then look at the "
     "<a href=\"/networkstatus.html\">network status</a> page.</p>"},
    {"/Rules", "Rules of play",
     "<h2>Texas Hold'em</h2><p>Each player gets two cards face down; five community cards are dealt face up "
     "in "
     "three stages (the flop, the turn and the river). The best five-card hand from any of the seven cards "
     "wins.</p>"
     "<h2>Omaha</h2><p>Each player gets four cards and must use exactly two of them with exactly three of "
     "the five "
     "community cards. In Omaha Hi/Lo the pot is split between the best high hand and the best qualifying "
     "low hand "
     "(five different cards eight or lower).</p>"
     "<h2>Seven Card Stud</h2><p>Each player gets two cards down and one up, then three more up and a last "
     "one "
     "down, with a betting round after each. The lowest up card brings in the first round. Stud Hi/Lo splits "
     "the "
     "pot like Omaha Hi/Lo.</p>"
     "<h2>Betting limits</h2><p>Fixed limit: bets and raises come in fixed sizes. Pot limit: a raise may be "
     "as "
     "large as the pot. No limit: a player may bet everything in front of them at any time.</p>"
     "<h2>Time-outs and all-ins</h2><p>A player who does not act in time is folded (or checked when that is "
     "free). A player who loses the connection during a hand is treated as all-in while all-ins are "
     "left.</p>"},
    {"/Tip", "Tips",
     "<ul><li>Play fewer hands from early positions and more from late ones.</li>"
     "<li>Watch the pot odds: call when the pot pays more than your chance of winning costs.</li>"
     "<li>Use player notes to remember how opponents play.</li>"
     "<li>Take breaks; the table will keep your seat while you sit out for a short while.</li></ul>"},
    {"/WhatsNew", "What's new",
     "<p>This card room now offers Hold'em, Omaha, Omaha Hi/Lo, Seven Card Stud and Stud Hi/Lo in fixed, pot "
     "and "
     "no limit, sit &amp; go tournaments and scheduled tournaments, and secure connections.</p>"},
    {"/WhyChoose", "Why play here",
     "<ul><li>Fair games: cards are shuffled with a cryptographically secure generator.</li>"
     "<li>Your password is never stored; only a salted hash is kept.</li>"
     "<li>Play money for practice, with free top-ups.</li></ul>"},
    {"/forum", "Forum",
     "<p>This card room has no forum. Questions and suggestions are welcome through <em>Customer "
     "support</em> "
     "in the lobby's help menu.</p>"},
};
} // namespace

// Here %1 appears twice, in the title tag and in the heading, and the two-argument arg fills both
// with the same escaped title in one pass, so a "%2" inside the title is not replaced again; e.g.
// "A & B" shows as "A &amp; B" in both places.
QString WebPages::Page(const QString &title, const QString &bodyHtml)
{
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>%1 - "
               "CorvalenPoker</title>"
               "<style>body{font-family:Verdana,sans-serif;background:#0c3b24;color:#f3ecd2;margin:0;padding:"
               "24px}"
               "h1{color:#e8c15a;font-family:Georgia,serif}h2{color:#e8c15a;font-size:1.1em}a{color:#f0d78c}"
               "table{border-collapse:collapse}td,th{border:1px solid #3d6b4f;padding:4px "
               "10px;text-align:left}"
               "</style></head><body><h1>%1</h1>%2</body></html>")
        .arg(title.toHtmlEscaped(), bodyHtml);
}

// Both values come from the request and are escaped before they are inserted; a missing parameter
// shows as empty text.
QString WebPages::WebCashierPage(const QString &officeName, const QString &userName)
{
    // The address carries only a player id, which anyone can type; so the page shows no
    // account data and sends the player to the cashier inside the client, which is logged in.
    // The page is the short band at the top of the client's buy-chips window: it is laid
    // out to be read whole in that band, without scrolling.
    return QStringLiteral(
               "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Cashier - "
               "CorvalenPoker</title>"
               "<style>body{font-family:Verdana,sans-serif;font-size:12px;background:#0c3b24;color:#f3ecd2;"
               "margin:0;padding:8px 12px}h1{color:#e8c15a;font-family:Georgia,serif;font-size:18px;margin:0 "
               "0 "
               "4px}p{margin:3px 0}</style></head><body><h1>Cashier</h1>"
               "<p>Office: %1 &middot; Player id: %2</p>"
               "<p>Buy chips with a card below. Cash-outs, transfers and the transaction history are in "
               "the client's Cashier window. This page takes no card details.</p></body></html>")
        .arg(officeName.toHtmlEscaped(), userName.toHtmlEscaped());
}

QString WebPages::NetworkStatusPage(const Status &status)
{
    // E.g. 7384 s shows as 2 h 3 min: 7384 / 3600 = 2, and the 184 s left make 3 whole minutes;
    // the remaining seconds are dropped.
    const qint64 h = status.UptimeSeconds / 3600;
    const qint64 m = (status.UptimeSeconds % 3600) / 60;
    return Page(QStringLiteral("Network status"),
                QStringLiteral("<p>The card room is <strong>online</strong>.</p><table>"
                               "<tr><th>Connections</th><td>%1</td></tr>"
                               "<tr><th>Players logged in</th><td>%2</td></tr>"
                               "<tr><th>Up for</th><td>%3 h %4 min</td></tr></table>")
                    .arg(status.Connections)
                    .arg(status.LoggedIn)
                    .arg(h)
                    .arg(m));
}

void WebPages::InstallRoutes(QHttpServer &http, StatusFn status)
{
    // The link list is rebuilt from HelpPages on every request.
    http.route(QStringLiteral("/welcome"), [] {
        QString links;
        for (const HelpPage &p : HelpPages)
            links += QStringLiteral("<li><a href=\"%1\">%2</a></li>")
                         .arg(QLatin1String(p.Path), QLatin1String(p.Title));
        return Html(
            Page(QStringLiteral("Welcome to CorvalenPoker"),
                 QStringLiteral("<p>Pick a table in the lobby and good luck at the tables!</p><ul>%1</ul>")
                     .arg(links)));
    });
    // Each lambda holds its own copies of the title and body, so every route serves its own page.
    for (const HelpPage &p : HelpPages) {
        const QString title = QLatin1String(p.Title);
        const QString body = QLatin1String(p.Body);
        http.route(QLatin1String(p.Path), [title, body] { return Html(Page(title, body)); });
    }
    // The status callback is copied into the lambda and called on each request, so the page shows
    // current counts.
    http.route(QStringLiteral("/networkstatus.html"), [status] { return Html(NetworkStatusPage(status())); });
    http.route(QStringLiteral("/gamecashier/CashierHome"), [](const QHttpServerRequest &request) {
        // FullyDecoded turns percent-escapes back into plain text, which WebCashierPage then
        // escapes as HTML.
        const QUrlQuery query(request.url());
        return Html(WebCashierPage(query.queryItemValue(QStringLiteral("officeName"), QUrl::FullyDecoded),
                                   query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded)));
    });
}

} // namespace cr
