#pragma once

#include <QString>

#include <pugixml.hpp>

#include <memory>

class TDataList;

namespace cr {

// The tournament leader board the lobby received last: its period ("fromtime", "totime"),
// the kind of board asked for, and one row per player (index order as received) with the
// player's "loginname" and "points".
class LeaderBoard {
public:
    LeaderBoard();
    ~LeaderBoard();

    // Replaces the board with a "togetleaderboard" reply.
    void Load(const pugi::xml_node &Node);

    const TDataList &Rows() const { return *FRows; }
    const QString &From() const { return FFrom; }
    const QString &To() const { return FTo; }
    const QString &Type() const { return FType; }

private:
    std::unique_ptr<TDataList> FRows;
    QString FFrom;
    QString FTo;
    QString FType;
};

} // namespace cr
