#pragma once
#include <QString>

namespace cr {

class ClusterModule;
class TableDirectory;
struct LobbyTable;

// Keeps the lobby the same on every node: a table's live figures (seats, waiting list, hand
// statistics) changed on this node are published to the others, which apply them to their
// own directory; that pushes them to their connections and renews their cached list
// replies, exactly as a change made there would.
class LobbyRelay {
public:
    static constexpr const char *Kind = "lobbytable";

    LobbyRelay(TableDirectory &directory, ClusterModule &cluster);
    ~LobbyRelay();
    LobbyRelay(const LobbyRelay &) = delete;
    LobbyRelay &operator=(const LobbyRelay &) = delete;

    // The live figures of a listed table as published, and back onto a listed row.
    static QString Encode(const LobbyTable &table);
    static bool Decode(const QString &text, LobbyTable &listed);

private:
    void Apply(const QString &body);

    TableDirectory &FDirectory;
    ClusterModule &FCluster;
};

} // namespace cr
