/*
 * Keeps the table's watching connections, keyed by connection id with the user each watches as.
 * Every outgoing body is wrapped in the process object and a gaaction carrying the table's
 * ProcessId. Deliver renders each event of a batch once per distinct viewer seat and appends it to
 * that seat's body. It then hands the same texts to the caller, sends one message per connection,
 * and finally drains the after-batch queue.
 */
#include "tables/TableBroadcast.h"

#include "protocol/ConnectionHub.h"

#include <algorithm>
#include <sstream>

namespace cr {

TableBroadcast::TableBroadcast(ConnectionHub &hub, const TableFacts &facts, GameMessages::FaceOf faces,
                               SeatOfUser seatOf)
    : FHub(hub), FFacts(facts), FFaces(std::move(faces)), FSeatOf(std::move(seatOf))
{
}

std::string TableBroadcast::NodeText(const pugi::xml_node &node)
{
    std::ostringstream out;
    // format_raw gives no indentation or newlines, so elements can be concatenated into one body.
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

std::string TableBroadcast::RebuyOffer(int seat, std::int64_t seconds)
{
    return "<rebuy seat=\"" + std::to_string(seat) + "\" time=\"" + std::to_string(seconds) + "\"/>";
}

void TableBroadcast::Watch(std::uint64_t connectionId, std::int32_t userId)
{
    FWatchers[connectionId] = Watcher{userId};
}

std::int32_t TableBroadcast::Forget(std::uint64_t connectionId)
{
    const auto it = FWatchers.find(connectionId);
    if (it == FWatchers.end())
        return 0;
    const std::int32_t user = it->second.UserId;
    FWatchers.erase(it);
    return user;
}

void TableBroadcast::Clear()
{
    FWatchers.clear();
}

bool TableBroadcast::UserWatching(std::int32_t userId) const
{
    return std::any_of(FWatchers.begin(), FWatchers.end(),
                       [userId](const auto &w) { return w.second.UserId == userId; });
}

void TableBroadcast::Send(std::uint64_t connectionId, const std::string &gaactionBody) const
{
    FHub.SendTo(connectionId, "<object name=\"process\"><gaaction processid=\"" +
                                  std::to_string(FFacts.ProcessId) + "\">" + gaactionBody +
                                  "</gaaction></object>");
}

void TableBroadcast::SendAll(const std::string &gaactionBody) const
{
    for (const auto &[conn, w] : FWatchers)
        Send(conn, gaactionBody);
}

int TableBroadcast::SendSnapshot(std::uint64_t connectionId, const char *name, const PokerTable &table) const
{
    const auto w = FWatchers.find(connectionId);
    // A connection that is not watching gets the observer's view; a watcher whose user has no seat
    // also maps to 0 through FSeatOf.
    const int viewer = w == FWatchers.end() ? GameMessages::Observer : FSeatOf(w->second.UserId);
    pugi::xml_document doc;
    GameMessages::AppendSnapshot(doc, name, table, FFacts, viewer, FFaces);
    Send(connectionId, NodeText(doc.first_child()));
    return viewer;
}

void TableBroadcast::SendError(std::uint64_t connectionId, int code, const std::string &text) const
{
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("error");
    e.append_attribute("code").set_value(code);
    // pugixml escapes the attribute text when it prints the node.
    e.append_attribute("text").set_value(text.c_str());
    Send(connectionId, NodeText(e));
}

void TableBroadcast::SendCrash()
{
    const std::string text =
        "<object name=\"process\"><gacrash processid=\"" + std::to_string(FFacts.ProcessId) + "\"/></object>";
    for (const auto &[conn, w] : FWatchers)
        FHub.SendTo(conn, text);
    // Emptied after sending, so later SendAll calls reach none of these connections until they
    // Watch again.
    FWatchers.clear();
}

void TableBroadcast::SendAfterBatch(std::uint64_t connectionId, std::string gaactionBody)
{
    FAfterBatch.emplace_back(connectionId, std::move(gaactionBody));
}

void TableBroadcast::SendAllAfterBatch(const std::string &gaactionBody)
{
    for (const auto &[conn, w] : FWatchers)
        FAfterBatch.emplace_back(conn, gaactionBody);
}

void TableBroadcast::Deliver(const std::vector<TableEvent> &events, const EachEvent &each)
{
    // Each watcher sees the batch from its own seat; render once per seat.
    std::map<std::uint64_t, int> viewerOf;
    std::map<int, std::string> bodies;
    for (const auto &[conn, w] : FWatchers) {
        viewerOf[conn] = FSeatOf(w.UserId);
        // Creates an empty body for each distinct seat; watchers sharing a seat share one body.
        bodies[viewerOf[conn]];
    }
    const auto render = [&](const TableEvent &event, int viewer) {
        pugi::xml_document doc;
        GameMessages::AppendEvent(doc, event, viewer, FFaces);
        std::string text;
        for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
            text += NodeText(n);
        return text;
    };
    for (const TableEvent &event : events) {
        std::map<int, std::string> rendered;
        // Renders on first request and caches per viewer for this event, so the callback can ask
        // for a seat nobody watches from (such as ViewerAll) at the cost of one render.
        const TextFor textFor = [&](int viewer) -> const std::string & {
            auto it = rendered.find(viewer);
            if (it == rendered.end())
                it = rendered.emplace(viewer, render(event, viewer)).first;
            return it->second;
        };
        for (auto &[viewer, body] : bodies)
            body += textFor(viewer);
        // Runs after every body got this event; it may queue after-batch messages, which go out at
        // the end.
        each(event, textFor);
    }
    for (const auto &[conn, viewer] : viewerOf) {
        const std::string &body = bodies[viewer];
        // A viewer whose events all rendered to nothing, such as a batch holding only
        // PlayerBusted, gets no message.
        if (!body.empty())
            Send(conn, body);
    }
    std::vector<std::pair<std::uint64_t, std::string>> after;
    // Swapping leaves FAfterBatch empty for the next batch before these are sent.
    after.swap(FAfterBatch);
    for (const auto &[conn, body] : after)
        Send(conn, body);
}

} // namespace cr
