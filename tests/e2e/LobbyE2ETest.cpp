// The lobby window against the demo card room: the client's modules and windows run in
// this process against a cardroomd built with its demo data on loopback ports. The
// lobby appears after synchronisation, every subcategory shows its list, a column
// sorts, and a table the server adds appears in the shown list.
#include "TableE2ESupport.h"

#include "lobby/LobbyModule.h"

#include "lobby/forms/ProcessInfoPanel.h"
#include "lobby/forms/ProcessListView.h"
#include "lobby/forms/TLobbyForm.h"
#include "lobby/forms/TWelcomeMessageForm.h"

#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using cr::test::WaitFor;

// Where the lobby's pictures go when CR_SCREENSHOT_DIR names a folder.
void Screenshot(QWidget *Window, const QString &Name)
{
    const QString folder = qEnvironmentVariable("CR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    Window->grab().save(QDir(folder).filePath(QStringLiteral("lobby-%1.png").arg(Name)));
}

QString FileNamePart(QString Text)
{
    Text = Text.toLower().replace(QStringLiteral("&&"), QStringLiteral("and"));
    Text.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    return Text;
}

class LobbyE2E : public cr::test::TableE2EFixture {
protected:
    // The demo's tables play as the card room starts them.
    void ConfigureServer(cr::ServerConfig &Config) override { Config.LiveTablesPerBand = -1; }

    // The shown list has its columns and its rows (or is known to be empty).
    bool ListShown() const
    {
        const auto state = LobbyForm->ProcessList()->Content().State;
        return LobbyModule->Columns() && LobbyModule->Columns()->ChildCount() > 0 &&
               state != cr::ProcessListContent::Kind::Retrieving;
    }

    cr::TableDirectory &Directory()
    {
        auto *lobby = dynamic_cast<cr::LobbyModule *>(server->Services().FindModule("lobby"));
        EXPECT_NE(lobby, nullptr);
        return lobby->Directory();
    }
};

TEST_F(LobbyE2E, LobbyListsEverySubcategorySortsAndShowsAPushedTable)
{
    ASSERT_TRUE(WaitFor([] { return LobbyForm->isVisible() && SessionModule->State() == ssWorking; }, 30000));
    ASSERT_TRUE(WaitFor([this] { return ListShown(); }, 10000));
    ASSERT_GE(LobbyForm->SubCategoryButtons().size(), 7u);

    // Every subcategory button opens its own list.
    const auto buttons = LobbyForm->SubCategoryButtons();
    int listsWithRows = 0;
    for (QPushButton *button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        const int id = button->property("tag").toInt();
        button->click();
        EXPECT_EQ(LobbyModule->SubCategoryID(), id);
        ASSERT_TRUE(WaitFor([this] { return ListShown(); }, 10000));
        EXPECT_EQ(LobbyForm->ListHeader()->count(), LobbyModule->Columns()->ChildCount());
        if (LobbyForm->ProcessList()->RowCount() > 0) {
            ++listsWithRows;
            WaitFor([] { return LobbyForm->ProcessInfo()->Content().HasDetails; }, 5000);
        }
        Screenshot(LobbyForm, FileNamePart(button->text()));
    }
    EXPECT_GE(listsWithRows, 3);

    // Hold'em: sort by the table name, both ways.
    QPushButton *holdem = buttons.front();
    holdem->click();
    ASSERT_TRUE(WaitFor([this] { return ListShown() && LobbyForm->ProcessList()->RowCount() > 1; }, 10000));
    const auto firstName = [] { return LobbyForm->ProcessList()->Content().Rows.front().front(); };
    const auto lastName = [] { return LobbyForm->ProcessList()->Content().Rows.back().front(); };
    LobbyForm->HeaderSectionClick(0);
    EXPECT_EQ(LobbyModule->SortColumn(), LobbyModule->Columns()->GetChild(0)->ID());
    const bool ascending = LobbyModule->SortAscending();
    EXPECT_EQ(firstName().compare(lastName(), Qt::CaseInsensitive) <= 0, ascending)
        << firstName().toStdString() << " / " << lastName().toStdString();
    LobbyForm->HeaderSectionClick(0);
    EXPECT_NE(LobbyModule->SortAscending(), ascending);
    EXPECT_EQ(firstName().compare(lastName(), Qt::CaseInsensitive) >= 0, ascending);

    // A table the card room opens now appears in the shown list.
    const int before = LobbyForm->ProcessList()->RowCount();
    cr::LobbyTable table;
    table.Id = 990001;
    table.Name = "Zeta Pushed";
    table.GameTypeId = 1;
    table.SmallBlind = 10000;
    table.BigBlind = 20000;
    table.MinBuyIn = 400000;
    table.MaxBuyIn = 2000000;
    table.Seats = 6;
    Directory().AddTable(table);
    ASSERT_TRUE(WaitFor([&] { return LobbyForm->ProcessList()->RowCount() == before + 1; }, 10000));
    bool found = false;
    for (const QStringList &row : LobbyForm->ProcessList()->Content().Rows)
        found = found || row.contains(QStringLiteral("Zeta Pushed"));
    EXPECT_TRUE(found);
    Screenshot(LobbyForm, QStringLiteral("pushed-table"));
}

TEST_F(LobbyE2E, WelcomePageLinksOpenInTheUsersBrowser)
{
    // The browser engine refuses to start as root inside its sandbox.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ASSERT_TRUE(WaitFor([] { return LobbyForm->isVisible(); }, 30000));
    // Turned off in the settings: the lobby start showed no welcome window.
    EXPECT_FALSE(WelcomeMessageForm->isVisible());
    std::vector<QUrl> opened;
    WelcomeMessageForm->OpenUrl = [&](const QUrl &Url) { opened.push_back(Url); };
    WelcomeMessageForm->show();
    QWebEngineView *browser = WelcomeMessageForm->Browser();
    ASSERT_NE(browser, nullptr);
    bool loaded = false;
    QObject::connect(browser, &QWebEngineView::loadFinished, browser,
                     [&](bool Ok) { loaded = loaded || Ok; });
    ASSERT_TRUE(WaitFor([&] { return loaded; }, 30000));
    const QUrl welcome = WelcomeMessageForm->WelcomeAddress();
    EXPECT_EQ(browser->url(), welcome);

    // A link followed inside the page goes to the user's browser; the window stays put.
    browser->page()->runJavaScript(QStringLiteral("window.location.href = '/networkstatus.html';"));
    ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }, 10000));
    EXPECT_EQ(opened.front().path(), QStringLiteral("/networkstatus.html"));
    EXPECT_EQ(browser->url(), welcome);
    WelcomeMessageForm->hide();
}

} // namespace
