// Counting the synchronisation replies, losing the connection and getting it back,
// and the limit on consecutive losses.
#include "SessionTestSupport.h"

#include "core/TConversions.h"
#include "lobby/TLobbyModule.h"

#include <cmath>

namespace {

using sessiontest::SessionTest;
using Kind = TMessagePresenter::Kind;

// Records what the connecting window, the picture window and the other modules are told.
class SessionSyncTest : public SessionTest {
protected:
    // Each session callback is wired to a counter or list so the tests can assert on what was
    // announced and how often. The host stored here is the one the reconnect test later finds on
    // the connection.
    void SetUp() override
    {
        SessionTest::SetUp();
        // Progress is rounded to a whole number at each synchronising notice, so the first of six
        // steps records 100/6 = 16.67 as 17.
        session->OnSynchronizing.Set(nullptr,
                                     [this] { progress.push_back(int(std::lround(session->Progress()))); });
        session->OnReady.Set(nullptr, [this] { ++ready; });
        session->OnConnectionLost.Set(nullptr, [this] { ++lost; });
        session->OnShowPictureMessage.Set(nullptr, [this](int Mode) { pictures.push_back(Mode); });
        session->OnClosePictureMessage.Set(nullptr, [this] { ++picturesClosed; });
        session->OnConnectionStateChange.Set(nullptr, [this](bool Up) { connectionStates.push_back(Up); });
        session->AutoLogin.Set(nullptr, [this] { ++autoLogins; });
        session->OnShowLobby.Set(nullptr, [this] { ++lobbyShown; });
        Settings().SetString(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        Settings().SetString(QStringLiteral("port"), QStringLiteral("1"));
    }

    // Runs the full number of steps, which the first test shows is what completes a
    // synchronisation and moves the session to working.
    void Synchronise()
    {
        for (int i = 0; i < TSessionProtocol::SyncSteps; ++i)
            protocol->SyncStep();
    }

    // A loss as the connection module reports it.
    void LoseConnection() { connection->Disconnect(); }

    std::vector<int> progress;
    std::vector<int> pictures;
    std::vector<bool> connectionStates;
    int ready = 0;
    int lost = 0;
    int picturesClosed = 0;
    int autoLogins = 0;
    int lobbyShown = 0;
};

TEST_F(SessionSyncTest, SixStepsMoveTheProgressAndTheSixthStartsWork)
{
    session->SetState(ssConnecting);
    // Five of the six steps give 17, 33, 50, 67 and 83, the rounded values of 100·k/6, while the
    // state stays connecting.
    for (int i = 0; i < 5; ++i)
        protocol->SyncStep();
    EXPECT_EQ(progress, (std::vector<int>{17, 33, 50, 67, 83}));
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(session->State(), ssConnecting);

    protocol->SyncStep();
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(ready, 1) << "the connecting window hides";
    // One picture close per step, six in all, by the time the sixth step completes.
    EXPECT_EQ(picturesClosed, 6);
    EXPECT_EQ(session->State(), ssWorking);
    EXPECT_EQ(connectionStates, std::vector<bool>{true});
    EXPECT_EQ(lobbyShown, 1);
    EXPECT_EQ(autoLogins, 0) << "a first start leaves the login to the lobby";
    // The step count and the progress both return to zero on completion, so the next
    // resynchronisation after a loss starts again from 17.
    EXPECT_EQ(protocol->SyncCount(), 0);
    EXPECT_EQ(session->Progress(), 0);
}

// The six replies reach the step counter through their routes: the cashier's two, the
// currencies, and the lobby's statistics, categories and first list.
TEST_F(SessionSyncTest, RoutedSynchronisationRepliesEachCountOneStep)
{
    // With a lobby module alive, the lobby replies have a receiver, and the lobby shows itself, so
    // the session's own lobby notice stays at zero.
    TLobbyModule lobby;
    session->SetState(ssConnecting);

    const char *replies[] = {
        R"(<object name="cashier"><apgetcountries result="0"><country id="840" name="United States"/></apgetcountries></object>)",
        R"(<object name="cashier"><apgetstates result="0"><state id="1" longname="Outside the USA"/></apgetstates></object>)",
        R"(<object name="conversions"><apgetcurrencies result="0"><currency id="1" name="Play money" sign=""/></apgetcurrencies></object>)",
        R"(<object name="lobby"><apgetstats result="0"><stat id="1" name="Name" propertyid="4"/></apgetstats></object>)",
        R"(<object name="lobby"><apgetcategories result="0"><category id="1" name="Poker"><subcategory id="5" name="Stud"/></category></apgetcategories></object>)",
        R"(<object name="lobby"><apgetprocesses result="0" subcategoryid="5"/></object>)",
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(replies[i]);
        Receive(replies[i]);
        // Each routed reply must add exactly one progress entry; the trace names the reply that
        // failed.
        EXPECT_EQ(int(progress.size()), i + 1);
    }
    EXPECT_EQ(session->State(), ssWorking);
    EXPECT_TRUE(lobby.Active()) << "the lobby starts its work";
    EXPECT_EQ(lobbyShown, 0) << "the lobby module itself takes over";

    // Once working, the same replies are no steps.
    Receive(replies[0]);
    Receive(replies[2]);
    // The step count stays at zero and no progress is added, because the replies count only during
    // synchronisation.
    EXPECT_EQ(protocol->SyncCount(), 0);
    EXPECT_EQ(progress.size(), 6u);
}

TEST_F(SessionSyncTest, LossWhileWorkingShowsThePictureAndReconnectingLogsInAgain)
{
    session->SetState(ssConnecting);
    Synchronise();
    // Cleared so that only the transitions caused by the loss and the reconnect are compared.
    connectionStates.clear();

    LoseConnection();
    EXPECT_EQ(session->State(), ssDisconnected);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(pictures, std::vector<int>{1});
    EXPECT_EQ(connectionStates, std::vector<bool>{false});
    // The loss arms a 500 ms reconnect timer instead of reconnecting at once.
    EXPECT_TRUE(protocol->ReconnectTimer().isActive());
    EXPECT_EQ(protocol->ReconnectTimer().interval(), 500);

    // A second report of the same loss neither counts nor shows anything again.
    LoseConnection();
    // The count stays at one, so a duplicate report is ignored rather than counted as a second
    // loss.
    EXPECT_EQ(protocol->ReconnectCount(), 1);
    EXPECT_EQ(lost, 1);

    // The timer's handler is called directly instead of waiting 500 ms; it stops the timer and
    // moves the session to reconnecting.
    protocol->ReconnectTimerTimer();
    EXPECT_FALSE(protocol->ReconnectTimer().isActive());
    EXPECT_EQ(session->State(), ssReconnecting);
    EXPECT_EQ(connection->Host(), QStringLiteral("127.0.0.1"));

    Synchronise();
    // A resynchronisation after a loss logs in again automatically, unlike the first start, where
    // the login is left to the lobby.
    EXPECT_EQ(autoLogins, 1);
    EXPECT_EQ(connectionStates, (std::vector<bool>{false, true}));
    EXPECT_EQ(session->State(), ssWorking);
    EXPECT_EQ(protocol->ReconnectCount(), 0);
    EXPECT_EQ(quits, 0);
}

TEST_F(SessionSyncTest, TwentiethLossInARowEndsTheApplication)
{
    session->SetState(ssConnecting);
    // The session never synchronises, so the loss count is never reset and climbs to one below
    // MaxReconnects with no warning shown and no quit.
    for (int loss = 1; loss < TSessionProtocol::MaxReconnects; ++loss) {
        LoseConnection();
        ASSERT_TRUE(protocol->ReconnectTimer().isActive()) << "loss " << loss;
        protocol->ReconnectTimerTimer();
    }
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_EQ(quits, 0);

    // The loss that reaches MaxReconnects shows the unreachable warning, shows the exit window,
    // quits, and leaves no reconnect timer running.
    LoseConnection();
    EXPECT_EQ(Shown(Kind::Warning), std::vector<QString>{sessiontest::UnreachableText});
    // By the end of all these losses, the lost notice has fired only once.
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(exitWindows, 1);
    EXPECT_EQ(session->State(), ssTerminating);
    EXPECT_FALSE(protocol->ReconnectTimer().isActive());

    // Nothing restarts once the application is ending.
    LoseConnection();
    EXPECT_FALSE(protocol->ReconnectTimer().isActive());
}

TEST_F(SessionSyncTest, CompletedSynchronisationResetsTheLossCount)
{
    session->SetState(ssConnecting);
    for (int loss = 1; loss < TSessionProtocol::MaxReconnects; ++loss) {
        LoseConnection();
        protocol->ReconnectTimerTimer();
    }
    // A completed synchronisation after MaxReconnects − 1 losses sets the count back, so the next
    // loss counts as the first and nothing is shown.
    Synchronise();
    LoseConnection();
    EXPECT_EQ(protocol->ReconnectCount(), 1);
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_EQ(quits, 0);
}

} // namespace
