/*
 * Checks that the application builder creates objects in order, points a global at each and runs
 * paired start and stop actions. On teardown it destroys everything in reverse order while nulling
 * each global, including after a constructor throws part way.
 */
#include "app/AppBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Shared record of constructions and destructions, cleared at the start of each test.
std::vector<std::string> Journal;

// Stand-ins for modules: each notes its creation and destruction, and whether the
// modules created before it are still reachable while it goes.
struct First {
    First() { Journal.push_back("+first"); }
    ~First() { Journal.push_back("-first"); }
};
First *FirstGlobal = nullptr;

struct Second {
    Second() { Journal.push_back("+second"); }
    // Noting whether FirstGlobal is still set shows that teardown runs in reverse order.
    ~Second() { Journal.push_back(FirstGlobal ? "-second(first alive)" : "-second(first gone)"); }
};
Second *SecondGlobal = nullptr;

struct Failing {
    Failing() { throw std::runtime_error("window could not be created"); }
};
Failing *FailingGlobal = nullptr;

TEST(AppBuilder, TakesDownInReverseOrderAndClearsTheGlobals)
{
    Journal.clear();
    {
        cr::AppBuilder app;
        app.Create(FirstGlobal);
        app.Open([] { Journal.push_back("+log"); }, [] { Journal.push_back("-log"); });
        app.Create(SecondGlobal);
        EXPECT_NE(FirstGlobal, nullptr);
        EXPECT_NE(SecondGlobal, nullptr);
        // Three entries: two modules and the Open pair.
        EXPECT_EQ(app.Count(), 3u);
    }
    const std::vector<std::string> expected{"+first", "+log",  "+second", "-second(first alive)",
                                            "-log",   "-first"};
    EXPECT_EQ(Journal, expected);
    EXPECT_EQ(FirstGlobal, nullptr);
    EXPECT_EQ(SecondGlobal, nullptr);
}

TEST(AppBuilder, FailureDuringBuildTakesDownWhatWasBuilt)
{
    Journal.clear();
    cr::AppBuilder app;
    app.Create(FirstGlobal);
    EXPECT_THROW(app.Create(FailingGlobal), std::runtime_error);
    // The throwing constructor leaves its global null, and DestroyAll then undoes First alone.
    EXPECT_EQ(FailingGlobal, nullptr);
    app.DestroyAll();
    const std::vector<std::string> expected{"+first", "-first"};
    EXPECT_EQ(Journal, expected);
    EXPECT_EQ(FirstGlobal, nullptr);
}

} // namespace
