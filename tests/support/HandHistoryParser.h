/*
 * Parse reads the text line by line, starts a new ParsedHand at each header line, and attributes
 * later lines to the most recent hand; lines before the first header are ignored. Before the
 * summary marker it records the table, seat stacks, street names and chips put in; after it, only
 * the total pot and rake. The street map keeps each player's chips in the current betting round,
 * so a "raises ... to X" line can be turned into chips added. Amount turns money text into integer
 * cents, which ChipsAddUp compares.
 */
#pragma once
// A small reader of plain-text hand histories, written apart from the client's and the
// server's writer: it reads the lines a tracking tool reads (header, seats, posts, actions,
// returns, collections, summary) and checks that the chips of every hand add up.
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace crtest {

struct ParsedHand {
    std::int64_t Number = 0;
    std::string Game;  // e.g. "Hold'em No Limit"
    std::string Table; // the quoted name
    int MaxSeats = 0;
    std::map<std::string, std::int64_t> Stacks;    // name -> chips at the start, in cents
    std::map<std::string, std::int64_t> PutIn;     // name -> chips put in the pot (returns taken off)
    std::map<std::string, std::int64_t> Collected; // name -> chips won
    // -1 means no "Total pot" line was read, which makes ChipsAddUp false.
    std::int64_t TotalPot = -1;
    // Stays -1 when the pot line has no "| Rake " part.
    std::int64_t Rake = -1;
    std::vector<std::string> Streets; // street headers in order
    std::vector<std::string> Problems;

    std::int64_t Sum(const std::map<std::string, std::int64_t> &m) const
    {
        std::int64_t s = 0;
        for (const auto &[k, v] : m)
            s += v;
        return s;
    }
    // Everything put in, less what came back, is the pot; the pot less the rake is what was won.
    bool ChipsAddUp() const
    {
        // For example, PutIn summing to 300 with TotalPot 300, Collected 285 and Rake 15 adds up.
        return TotalPot >= 0 && Sum(PutIn) == TotalPot && Sum(Collected) + Rake == TotalPot;
    }
};

class HandHistoryParser {
public:
    static std::vector<ParsedHand> Parse(const std::string &Text)
    {
        std::vector<ParsedHand> hands;
        std::istringstream in(Text);
        std::string line;
        std::map<std::string, std::int64_t> street; // this street's bets per player
        bool summary = false;
        while (std::getline(in, line)) {
            // Strips the carriage return of CRLF text so prefix and suffix tests match.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.rfind("CorvalenPoker Hand #", 0) == 0) {
                hands.emplace_back();
                ParsedHand &h = hands.back();
                // Offset 20 is just past the '#' of the header prefix; stoll reads the digits and
                // stops at the following colon, and throws if there are none.
                h.Number = std::stoll(line.substr(20));
                const auto colon = line.find(": ");
                const auto paren = line.find(" (", colon);
                // The game name lies between the first ": " and the next " (".
                h.Game = line.substr(colon + 2, paren - colon - 2);
                // The per-round bets and the summary flag are reset for every hand.
                street.clear();
                summary = false;
                continue;
            }
            if (hands.empty() || line.empty())
                continue;
            ParsedHand &h = hands.back();
            if (line.rfind("*** SUMMARY ***", 0) == 0) {
                summary = true;
                continue;
            }
            if (line.rfind("***", 0) == 0) {
                // "*** FLOP *** [..]" gives "FLOP"; the name ends at the next " ***".
                const std::string name = line.substr(4, line.find(" ***", 4) - 4);
                h.Streets.push_back(name);
                // The blinds count toward the first betting round, which the hole cards open.
                if (name != "HOLE CARDS" && name != "SHOW DOWN")
                    street.clear();
                continue;
            }
            if (summary) {
                if (line.rfind("Total pot ", 0) == 0) {
                    h.TotalPot = Amount(line.substr(10));
                    const auto rake = line.find("| Rake ");
                    h.Rake = rake == std::string::npos ? -1 : Amount(line.substr(rake + 7));
                }
                continue;
            }
            if (line.rfind("Table '", 0) == 0) {
                // The table name ends at the next quote. MaxSeats is read by stoi from just after
                // the closing quote and a space, so "'Oak' 6-max" gives 6.
                const auto end = line.find('\'', 7);
                h.Table = line.substr(7, end - 7);
                h.MaxSeats = std::stoi(line.substr(end + 2));
                continue;
            }
            // Summary seat lines are never reached here because summary lines are handled above.
            if (line.rfind("Seat ", 0) == 0 && line.find(" in chips)") != std::string::npos) {
                const auto colon = line.find(": ");
                const auto open = line.rfind(" (");
                // "Seat 3: Ann ($12.50 in chips)" gives Ann with 1250; the name runs to the last "
                // (" so names containing parentheses survive.
                h.Stacks[line.substr(colon + 2, open - colon - 2)] = Amount(line.substr(open + 2));
                continue;
            }
            if (line.rfind("Uncalled bet (", 0) == 0) {
                const std::int64_t amount = Amount(line.substr(14));
                const std::string who = line.substr(line.find(" returned to ") + 13);
                h.PutIn[who] -= amount;
                // The return also lowers the round's bet, so a later raise in that round is
                // measured from the reduced amount.
                street[who] -= amount;
                continue;
            }
            // Collection lines have no ": ", which keeps action lines that mention "collected" out
            // of this branch.
            if (const auto at = line.find(" collected ");
                at != std::string::npos && line.find(": ") == std::string::npos) {
                h.Collected[line.substr(0, at)] += Amount(line.substr(at + 11));
                continue;
            }
            const auto colon = line.find(": ");
            if (colon == std::string::npos)
                continue;
            const std::string who = line.substr(0, colon);
            const std::string what = line.substr(colon + 2);
            std::int64_t added = 0;
            // Checked before the general "posts " case. Antes are not added to the round's bet, so
            // they do not reduce a later raise.
            if (what.rfind("posts the ante ", 0) == 0)
                added = Amount(what.substr(15));
            else if (what.rfind("posts ", 0) == 0) {
                // The amount is the last word, so "posts small & big blinds $3" gives 300.
                added = Amount(what.substr(what.rfind(' ') + 1));
                street[who] += added;
            } else if (what.rfind("calls ", 0) == 0 || what.rfind("bets ", 0) == 0) {
                added = Amount(what.substr(what.find(' ') + 1));
                street[who] += added;
            } else if (what.rfind("brings in for ", 0) == 0) {
                added = Amount(what.substr(14));
                street[who] += added;
            } else if (what.rfind("raises ", 0) == 0 || what.rfind("completes it to ", 0) == 0) {
                const std::int64_t to = Amount(what.substr(what.find(" to ") + 4));
                // The raise line states the round total: after a 100 big blind, "raises $2 to $3"
                // adds 300 - 100 = 200.
                added = to - street[who];
                street[who] = to;
            } else
                continue;
            h.PutIn[who] += added;
        }
        return hands;
    }

    // "$12.50", "12", "$0.05 and is all-in" -> cents.
    static std::int64_t Amount(const std::string &Text)
    {
        size_t i = 0;
        // Any non-digit prefix such as "$" is skipped; only the first number is read.
        while (i < Text.size() && !(Text[i] >= '0' && Text[i] <= '9'))
            ++i;
        std::int64_t whole = 0;
        while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9')
            whole = whole * 10 + (Text[i++] - '0');
        std::int64_t cents = 0;
        if (i < Text.size() && Text[i] == '.') {
            ++i;
            int digits = 0;
            // At most two decimal digits are read; further digits are ignored.
            while (i < Text.size() && digits < 2 && Text[i] >= '0' && Text[i] <= '9') {
                cents = cents * 10 + (Text[i++] - '0');
                ++digits;
            }
            // A single decimal digit means tenths: "$1.5" gives 150.
            if (digits == 1)
                cents *= 10;
        }
        // Text with no digits gives 0.
        return whole * 100 + cents;
    }
};

} // namespace crtest
