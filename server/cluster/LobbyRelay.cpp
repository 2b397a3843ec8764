/*
 * Mirrors a listed table's live figures between nodes. Local changes reported through the
 * directory's observer are encoded as a small XML element and published under Kind. Messages of
 * that kind from the cluster are decoded onto a copy of the local row and handed to ApplyRemote.
 * Tables not listed locally are ignored.
 */
#include "cluster/LobbyRelay.h"

#include "cluster/ClusterModule.h"
#include "lobby/TableDirectory.h"

#include <pugixml.hpp>
#include <sstream>

namespace cr {

LobbyRelay::LobbyRelay(TableDirectory &directory, ClusterModule &cluster)
    : FDirectory(directory), FCluster(cluster)
{
    FDirectory.SetObserver(
        [this](const LobbyTable &table) { FCluster.Publish(QString::fromLatin1(Kind), Encode(table)); });
    FCluster.Handle(QString::fromLatin1(Kind), [this](int, const QString &body) { Apply(body); });
}

// Clears the observer, whose lambda captures this, so the directory stops calling into a destroyed
// relay.
LobbyRelay::~LobbyRelay()
{
    FDirectory.SetObserver(nullptr);
}

// Seats become p elements and waiting names become w elements, all under one t element. Raw output
// with no declaration keeps the body short.
QString LobbyRelay::Encode(const LobbyTable &table)
{
    pugi::xml_document doc;
    pugi::xml_node t = doc.append_child("t");
    t.append_attribute("id") = table.Id;
    t.append_attribute("pot") = static_cast<long long>(table.AveragePot);
    t.append_attribute("flop") = table.PlayersPerFlop;
    t.append_attribute("hands") = table.HandsPerHour;
    for (const LobbySeat &s : table.Players) {
        pugi::xml_node p = t.append_child("p");
        p.append_attribute("n") = s.Name.c_str();
        p.append_attribute("c") = s.City.c_str();
        p.append_attribute("x") = static_cast<long long>(s.Chips);
        p.append_attribute("u") = s.UserId;
    }
    for (const std::string &w : table.Waiting)
        t.append_child("w").append_attribute("n") = w.c_str();
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return QString::fromStdString(out.str());
}

bool LobbyRelay::Decode(const QString &text, LobbyTable &listed)
{
    pugi::xml_document doc;
    const std::string utf8 = text.toStdString();
    if (!doc.load_string(utf8.c_str()))
        return false;
    const pugi::xml_node t = doc.child("t");
    // A body for a different id is rejected, so it cannot overwrite the wrong row.
    if (!t || t.attribute("id").as_int() != listed.Id)
        return false;
    listed.AveragePot = t.attribute("pot").as_llong();
    listed.PlayersPerFlop = t.attribute("flop").as_int();
    listed.HandsPerHour = t.attribute("hands").as_int();
    // Seats and the waiting list are replaced wholesale, not merged; missing attributes read as 0
    // or empty.
    listed.Players.clear();
    for (const pugi::xml_node p : t.children("p"))
        listed.Players.push_back({p.attribute("n").value(), p.attribute("c").value(),
                                  p.attribute("x").as_llong(), p.attribute("u").as_int()});
    listed.Waiting.clear();
    for (const pugi::xml_node w : t.children("w"))
        listed.Waiting.emplace_back(w.attribute("n").value());
    return true;
}

void LobbyRelay::Apply(const QString &body)
{
    pugi::xml_document probe;
    const std::string utf8 = body.toStdString();
    if (!probe.load_string(utf8.c_str()))
        return;
    const LobbyTable *listed = FDirectory.FindTable(probe.child("t").attribute("id").as_int());
    if (!listed)
        return;
    // Decoding into a copy means a body that fails leaves the directory's row untouched.
    LobbyTable copy = *listed;
    if (Decode(body, copy))
        FDirectory.ApplyRemote(copy);
}

} // namespace cr
