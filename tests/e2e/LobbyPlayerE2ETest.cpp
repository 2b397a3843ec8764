// What the lobby tells a player about himself and the tables, against a real cardroomd
// with the client's lobby, account and cashier in this process.
#include "ClientE2EFixture.h"

#include "UserInput.h"
#include "core/TDataList.h"
#include "lobby/forms/ProcessListView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using cr::test::Patience;
using cr::test::WaitFor;

class LobbyPlayerE2E : public cr::test::ClientE2EFixture {};

// After the login the lobby names the player and shows his play chips (whole chips) and
// cash; a top-up of play chips on the server shows at the next balance reply.
TEST_F(LobbyPlayerE2E, PlayerNameAndBalancesShowAfterLogin)
{
    QLabel *line = LobbyForm->PlayerLabel();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("Not logged in"));

    LogIn();
    ASSERT_TRUE(WaitFor([line] { return line->text().contains(QLatin1String("Cash:")); }, Patience))
        << line->text().toStdString();
    const QRegularExpression shape(
        QStringLiteral(R"(^Logged in as demo1   Play chips: (\d{1,3}(,\d{3})*)   Cash: \$(\d+\.\d\d)$)"));
    const QRegularExpressionMatch match = shape.match(line->text());
    ASSERT_TRUE(match.hasMatch()) << line->text().toStdString();
    EXPECT_EQ(match.captured(1).remove(QLatin1Char(',')).toLongLong(),
              CashierModule->Balance(TCashierModule::PlayMoney).Raw() / TCurrency::Scale);
    EXPECT_EQ(match.captured(3), QStringLiteral("500.00"));
    // The whole line fits its place.
    EXPECT_LE(line->fontMetrics().horizontalAdvance(line->text()), line->width());
}

// A new player's lobby opens on Hold'em, and in the table, mini-tourney, tourney and sit & go lists
// of the demo card room the column captions and every cell's text fit their columns
// (nothing is cut with "...").
TEST_F(LobbyPlayerE2E, OpensOnHoldemAndEveryListFitsItsColumns)
{
    EXPECT_EQ(LobbyModule->SubCategoryID(), 1) << "the lobby opens on Hold'em";
    for (QPushButton *button : LobbyForm->SubCategoryButtons()) {
        const QString list = button->toolTip();
        SCOPED_TRACE(list.toStdString());
        const int id = button->property("tag").toInt();
        if (LobbyModule->SubCategoryID() != id) {
            ASSERT_TRUE(cr::test::UserClick(button));
        }
        ASSERT_TRUE(WaitFor(
            [id] {
                return LobbyModule->SubCategoryID() == id && LobbyForm->ShownSubCategory() == id &&
                       LobbyModule->Processes() && LobbyModule->Processes()->ChildCount() > 0 &&
                       LobbyForm->ProcessList()->RowCount() > 0;
            },
            Patience));
        const cr::ProcessListContent &content = LobbyForm->ProcessList()->Content();
        QHeaderView *header = LobbyForm->ListHeader();
        QFont bold = header->font();
        bold.setBold(true);
        const QFontMetrics captions(bold);
        const QFontMetrics cells(LobbyForm->ProcessList()->font());
        const TDataList *columns = LobbyModule->Columns();
        ASSERT_EQ(static_cast<int>(content.Widths.size()), columns->ChildCount());
        for (int c = 0; c < columns->ChildCount(); ++c) {
            const QString caption = columns->GetChild(c)->Name();
            // Caption, padding and border, and the sort glyph on the sorted column.
            const bool sorted = columns->GetChild(c)->ID() == LobbyModule->SortColumn();
            EXPECT_LE(captions.horizontalAdvance(caption) +
                          (sorted ? TLobbyForm::HeaderSortedRoom : TLobbyForm::HeaderTextRoom),
                      header->sectionSize(c))
                << caption.toStdString();
            const int room = content.Widths[static_cast<std::size_t>(c)] - 3;
            for (const QStringList &row : content.Rows)
                EXPECT_LE(cells.horizontalAdvance(row.value(c)), room)
                    << caption.toStdString() << ": " << row.value(c).toStdString();
        }
    }
}

} // namespace
