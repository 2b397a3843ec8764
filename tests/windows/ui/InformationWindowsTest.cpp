// The information windows: the welcome page's address rule and its show conditions,
// the support message round trip, the about window's server time and the blackjack
// windows' hand-over with the poker lobby.
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "core/TSettingsStore.h"
#include "lobby/TLobbyModule.h"
#include "lobby/forms/TAboutForm.h"
#include "lobby/forms/TBlackJackLobbyForm.h"
#include "lobby/forms/TBlackJackWelcomeForm.h"
#include "lobby/forms/TCustomSupportForm.h"
#include "lobby/forms/TLobbyForm.h"
#include "lobby/forms/TWelcomeMessageForm.h"

#include "RecordingPresenter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <memory>
#include <vector>

namespace {

TEST(WelcomeAddress, OnlyTheWelcomePageStaysInside)
{
    // Every case below is compared against this one welcome address.
    const QUrl welcome(QStringLiteral("http://cards.example:8080/welcome"));
    struct Case {
        const char *Name;
        const char *Target;
        bool Inside;
    };
    // Case differences in scheme, host and even path still count as inside. Another path, another
    // host or an added query does not.
    const std::vector<Case> cases{
        {"SameAddress", "http://cards.example:8080/welcome", true},
        {"OtherCapitals", "HTTP://Cards.Example:8080/Welcome", true},
        {"OtherPage", "http://cards.example:8080/promotions", false},
        {"OtherSite", "http://elsewhere.example/welcome", false},
        {"WelcomeWithQuery", "http://cards.example:8080/welcome?x=1", false},
    };
    for (const Case &c : cases) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(TWelcomeMessageForm::StaysInside(QUrl(QString::fromLatin1(c.Target)), welcome), c.Inside);
    }
}

// Each test gets a temporary folder, a session whose web site setting points at a local address, a
// lobby whose outgoing requests are replaced, and a lobby form published through the global
// LobbyForm.
class InformationWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        // The welcome address is built from this setting; the welcome test expects this base
        // followed by welcome.
        session->Settings().SetString(QLatin1String(TSettingsStore::WebSite),
                                      QStringLiteral("http://127.0.0.1:9/"));
        lobby = std::make_unique<TLobbyModule>();
        TLobbyModule::Requests requests;
        // Each support request is recorded as Subject|Message and reported as sent at once. The
        // server's verdict arrives separately through Reply.
        requests.CustomSupport = [this](const QString &Subject, const QString &Message) {
            support.push_back(Subject + QLatin1Char('|') + Message);
            return true;
        };
        requests.UpdateSummary = [] { return true; };
        lobby->SetRequests(requests);
        lobbyForm = std::make_unique<TLobbyForm>();
        LobbyForm = lobbyForm.get();
    }

    void TearDown() override
    {
        // Torn down in reverse order, and each global is cleared before or right after the object
        // it points to is freed.
        lobbyForm.reset();
        LobbyForm = nullptr;
        lobby.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // Hands a canned server reply to the lobby as if it had come from the server.
    void Reply(const char *Xml)
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(Xml));
        lobby->RunCommand(doc.document_element());
    }

    QTemporaryDir dir;
    // A plain member, so it exists before SetUp and is destroyed only after TearDown.
    RecordingPresenter presenter;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TLobbyModule> lobby;
    std::unique_ptr<TLobbyForm> lobbyForm;
    std::vector<QString> support;
};

TEST_F(InformationWindowsTest, WelcomeShowsAtLobbyStartUnlessTurnedOff)
{
    // The browser engine refuses to start as root inside its sandbox.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    TWelcomeMessageForm welcome;
    EXPECT_EQ(welcome.WelcomeAddress(), QUrl(QStringLiteral("http://127.0.0.1:9/welcome")));
    session->Settings().SetBoolean(QStringLiteral("HideWelcomeMessage"), true);
    // With HideWelcomeMessage on, the lobby opens alone and the welcome window never creates its
    // browser.
    lobby->ShowLobby();
    EXPECT_TRUE(lobbyForm->isVisible());
    EXPECT_FALSE(welcome.isVisible());
    EXPECT_EQ(welcome.Browser(), nullptr);

    session->Settings().SetBoolean(QStringLiteral("HideWelcomeMessage"), false);
    // With the setting off, starting work shows the welcome window, and its browser is created and
    // loads the welcome address.
    lobbyForm->StartWork();
    EXPECT_TRUE(welcome.isVisible());
    ASSERT_NE(welcome.Browser(), nullptr);
    EXPECT_EQ(welcome.Browser()->page()->requestedUrl(), welcome.WelcomeAddress());
    // Checking the box turns the window off for the next start.
    welcome.DontShowCheckBox()->setChecked(true);
    EXPECT_TRUE(session->Settings().GetBoolean(QStringLiteral("HideWelcomeMessage")));
    // Unchecking the box leaves the stored value true.
    welcome.DontShowCheckBox()->setChecked(false);
    EXPECT_TRUE(session->Settings().GetBoolean(QStringLiteral("HideWelcomeMessage")));
    welcome.accept();
}

TEST_F(InformationWindowsTest, SupportMessageKeepsTheTextWhenSendingFails)
{
    TCustomSupportForm form;
    form.ShowSupport();
    // A 200-character subject is cut to MaxSubject.
    form.SubjectEdit()->setText(QString(200, QLatin1Char('s')));
    EXPECT_EQ(form.SubjectEdit()->text().size(), TCustomSupportForm::MaxSubject);
    form.SubjectEdit()->setText(QStringLiteral("Chips"));
    form.MessageMemo()->setPlainText(QStringLiteral("line one\nline two"));
    form.SendButton()->click();
    ASSERT_EQ(support.size(), 1u);
    // The sent text turns each line break of the memo into CR LF.
    EXPECT_EQ(support.front(), QStringLiteral("Chips|line one\r\nline two"));
    // Send stays disabled until the server answers, so the message cannot go out twice.
    EXPECT_FALSE(form.SendButton()->isEnabled());

    // A nonzero result is a failure: the notice appears, Send comes back and the typed text stays,
    // so the user can try again.
    Reply(R"(<object name="lobby"><apcustomsupport result="5513"/></object>)");
    ASSERT_FALSE(presenter.shown.empty());
    EXPECT_EQ(presenter.shown.back().text,
              QStringLiteral("Message sending has failed. Please try sending again ."));
    EXPECT_TRUE(form.SendButton()->isEnabled());
    EXPECT_EQ(form.SubjectEdit()->text(), QStringLiteral("Chips"));
    EXPECT_TRUE(form.isVisible());

    form.SendButton()->click();
    // Result 0 shows the thank-you notice and closes the window.
    Reply(R"(<object name="lobby"><apcustomsupport result="0"/></object>)");
    EXPECT_EQ(presenter.shown.back().text,
              QStringLiteral("Your message has been sent to our customer support team."));
    EXPECT_FALSE(form.isVisible());
    // Opened again, the window starts empty.
    form.ShowSupport();
    EXPECT_TRUE(form.SubjectEdit()->text().isEmpty());
    EXPECT_TRUE(form.MessageMemo()->toPlainText().isEmpty());
}

TEST_F(InformationWindowsTest, AboutShowsTheLastServerTime)
{
    TAboutForm about;
    // The lobby is shown before the summary reply arrives. The about window, opened afterwards,
    // shows serverlongdatetime exactly as received.
    lobby->ShowLobby();
    Reply(R"(<object name="lobby"><apupdatesummary result="0" players="1" processes="1" servertime="t"
        serverlongdatetime="Wednesday, December 16, 2026 21:45:03 UTC"/></object>)");
    about.show();
    EXPECT_EQ(about.ServerTimeValue()->text(), QStringLiteral("Wednesday, December 16, 2026 21:45:03 UTC"));
    about.accept();
}

TEST_F(InformationWindowsTest, BlackjackLobbyTakesTurnsWithThePokerLobby)
{
    TBlackJackLobbyForm blackjackLobby;
    // Publishes the blackjack lobby through its global for the lobby form to reach. It is cleared
    // at the end, before the local object dies.
    BlackJackLobbyForm = &blackjackLobby;
    {
        TBlackJackWelcomeForm welcome;
        lobby->ShowLobby();
        lobbyForm->BlackJackButtonClick();
        EXPECT_TRUE(welcome.isVisible());
        // Play money closes the welcome window and opens the blackjack lobby.
        welcome.findChild<QPushButton *>(QStringLiteral("PlayMoneyButton"))->click();
        EXPECT_FALSE(welcome.isVisible());
        EXPECT_TRUE(blackjackLobby.isVisible());
    }
    // After play money is chosen, the lobby form's flag for showing the blackjack welcome is off.
    EXPECT_FALSE(lobbyForm->ShowBlackJackWelcome);
    lobbyForm->showMinimized();
    // Closing the blackjack lobby brings the minimized poker lobby back, visible and no longer
    // minimized.
    blackjackLobby.reject();
    EXPECT_FALSE(lobbyForm->isMinimized());
    EXPECT_TRUE(lobbyForm->isVisible());
    BlackJackLobbyForm = nullptr;
}

} // namespace
