#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cr {

// Writes one recorded hand in the plain-text hand-history layout that poker tracking and
// replayer tools import: a header line (hand number, game, limit, stakes, date and time),
// the table line (name, seats, button), one line per seat with its stack, the posts,
// "*** HOLE CARDS ***" and "Dealt to", the actions street by street with the board,
// "*** SHOW DOWN ***" and "*** SUMMARY ***" with the total pot and the rake.
//
// The input is a hand's content as a player saw it: the "procinit" snapshot taken before
// the hand, then every game element up to "handend" (the table messages of the server).
// The client and the server both use this writer, so a history the server mails and one
// the client exports read the same.
class HandHistoryText {
public:
    // One hand; HeroUserID is the player the hand is written for (his hole cards are the
    // "Dealt to" lines). StartedMs is the hand's start, UTC milliseconds since 1970.
    // Empty when the content holds no whole hand.
    static std::string Format(std::string_view Content, std::int64_t StartedMs, std::int32_t HeroUserID);
    // The file one table's hands of one day go to: "HH" + yyyymmdd (UTC) + " " + the table
    // name with anything but letters, digits, blanks, "-" and "_" left out + ".txt".
    static std::string FileName(std::string_view TableName, std::int64_t StartedMs);
    // What separates two hands in one file.
    static constexpr const char *Separator = "\n\n\n";
};

} // namespace cr
