/*
 * Parses a leader board reply. The period and type attributes are copied as text, and each element
 * child becomes one row, at its index among element children, holding loginname as a string and
 * points converted to currency.
 */
#include "lobby/LeaderBoard.h"

#include "core/TConversions.h"
#include "core/TDataList.h"

namespace cr {

namespace {

// A missing attribute yields an empty string, since pugixml gives an empty value for it.
QString Text(const pugi::xml_node &Node, const char *Name)
{
    return QString::fromUtf8(Node.attribute(Name).value());
}

} // namespace

LeaderBoard::LeaderBoard() : FRows(std::make_unique<TDataList>()) {}

LeaderBoard::~LeaderBoard() = default;

void LeaderBoard::Load(const pugi::xml_node &Node)
{
    FFrom = Text(Node, "fromtime");
    FTo = Text(Node, "totime");
    FType = Text(Node, "requesttype");
    FRows->Clear();
    int count = 0;
    // Counted first so the list is sized once. Text and comment nodes are skipped in both passes,
    // which keeps the row indices contiguous.
    for (pugi::xml_node row = Node.first_child(); row; row = row.next_sibling())
        if (row.type() == pugi::node_element)
            ++count;
    FRows->SetChildCount(count);
    int i = 0;
    for (pugi::xml_node row = Node.first_child(); row; row = row.next_sibling()) {
        if (row.type() != pugi::node_element)
            continue;
        TDataList *item = FRows->CreateChildAt(i, i);
        ++i;
        item->SetString(QStringLiteral("loginname"), Text(row, "loginname"));
        item->SetCurrency(QStringLiteral("points"), TConversions::Str2Cur(Text(row, "points")));
    }
}

} // namespace cr
