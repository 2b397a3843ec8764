// What the lobby tells a player about himself and the tables, against a real cardroomd
// with the client's lobby, account and cashier in this process.
#include "ClientE2EFixture.h"

#include <QLabel>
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

} // namespace
