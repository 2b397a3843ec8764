// Routing of received messages by object name, bad input, and the result check.
#include "NetTestSupport.h"
#include "RecordingPresenter.h"

#include "net/TParserModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ParserRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each handler records its route and the name of the object's first child, for example
        // "user:uologin".
        for (const char *name : {"user", "lobby"})
            FParser.RegisterRoute(name, [this, name](const pugi::xml_node &node) {
                FRouted.push_back(std::string(name) + ":" + node.first_child().name());
            });
    }

    nettest::LogCapture FLog;
    TParserModule FParser;
    std::vector<std::string> FRouted;
};

TEST_F(ParserRouting, RoutesByObjectNameWithoutRegardToCase)
{
    // The object name is matched without regard to case, as is the tag name OBJECT in the next
    // line.
    FParser.RunCommand(R"(<object name="User"><uologin result="0"/></object>)");
    FParser.RunCommand(R"(<OBJECT name="LOBBY"><apgetcategories/></OBJECT>)");
    EXPECT_EQ(FRouted, (std::vector<std::string>{"user:uologin", "lobby:apgetcategories"}));
    // Each message logs a start line, so two runs give two.
    EXPECT_EQ(FLog.Count(QStringLiteral("ParserModule.RunCommand started")), 2);
}

TEST_F(ParserRouting, DropsWhatItCannotRouteAndGoesOn)
{
    struct BadInput {
        const char *Label;
        const char *Text;
        const char *LogLine;
    };
    // A plural root, an unknown name or a missing name are logged as not recognised; text that
    // fails to parse is logged as failed.
    const BadInput cases[] = {
        {"plural objects", R"(<objects><object name="user"><x/></object></objects>)",
         "ParserModule.RunCommand - dont be recognized."},
        {"unknown object", R"(<object name="casino"><x/></object>)",
         "ParserModule.RunCommand - dont be recognized."},
        {"object without name", R"(<object><x/></object>)", "ParserModule.RunCommand - dont be recognized."},
        {"not xml", "this is <not xml", "ParserModule.RunCommand failed."},
        {"truncated", R"(<object name="user"><uologin)", "ParserModule.RunCommand failed."},
    };
    for (const BadInput &bad : cases) {
        SCOPED_TRACE(bad.Label);
        // The log accumulates over all cases, so each case counts from its own starting point.
        const int before = FLog.Count(QLatin1String(bad.LogLine));
        FParser.RunCommand(bad.Text);
        EXPECT_EQ(FLog.Count(QLatin1String(bad.LogLine)), before + 1);
        // A valid message after each bad one is still routed, so a bad input leaves no lasting
        // state.
        FParser.RunCommand(R"(<object name="user"><next/></object>)");
        ASSERT_FALSE(FRouted.empty());
        EXPECT_EQ(FRouted.back(), "user:next");
        FRouted.clear();
    }
}

TEST_F(ParserRouting, HandlerFailureIsLoggedAndRoutingContinues)
{
    // The exception from this handler is caught and logged instead of leaving RunCommand.
    FParser.RegisterRoute("session", [](const pugi::xml_node &) { throw std::runtime_error("boom"); });
    FParser.RunCommand(R"(<object name="session"><connect/></object>)");
    FParser.RunCommand(R"(<object name="user"><after/></object>)");
    EXPECT_TRUE(FLog.Contains(QStringLiteral("ParserModule.RunCommand failed.")));
    EXPECT_EQ(FRouted, (std::vector<std::string>{"user:after"}));
}

TEST_F(ParserRouting, UnregisteredRouteIsNoLongerCalled)
{
    // Removing the route under an upper-case name also removes the lower-case registration.
    FParser.UnregisterRoute("USER");
    FParser.RunCommand(R"(<object name="user"><x/></object>)");
    EXPECT_TRUE(FRouted.empty());
    EXPECT_TRUE(FLog.Contains(QStringLiteral("ParserModule.RunCommand - dont be recognized.")));
}

// A message arriving while another is handled (a modal box keeps the loop running) is
// routed at once, and the first handler's node stays usable afterwards.
TEST_F(ParserRouting, NestedMessageIsRoutedInsideTheFirstHandling)
{
    std::vector<std::string> order;
    FParser.RegisterRoute("process", [&](const pugi::xml_node &node) {
        order.push_back(std::string("start ") + node.attribute("tag").value());
        if (std::string(node.attribute("tag").value()) == "outer")
            FParser.RunCommand(R"(<object name="process" tag="inner"><b/></object>)");
        // The outer node is read after the nested call, and it still gives its own tag and child,
        // a.
        order.push_back(std::string("end ") + node.attribute("tag").value() + " " +
                        node.first_child().name());
    });
    FParser.RunCommand(R"(<object name="process" tag="outer"><a/></object>)");
    // The inner handling starts and ends entirely within the outer one.
    EXPECT_EQ(order, (std::vector<std::string>{"start outer", "start inner", "end inner b", "end outer a"}));
}

TEST(CheckResult, ReadsTheCodeAndShowsTheServerText)
{
    struct Case {
        const char *Label;
        const char *Xml;
        bool Show;
        bool Ok;
        int Code;
        const char *Shown; // null: no box
    };
    // A result that is missing or not a number gives code -1 and the generic text. A failure with
    // showing off gives no box.
    const Case cases[] = {
        {"success", R"(<c result="0"/>)", true, true, 0, nullptr},
        {"known code", R"(<c result="5004"/>)", true, false, 5004, "Not enough money"},
        {"not a number", R"(<c result="abc"/>)", true, false, -1,
         "Error #-1. Please contact customer support."},
        {"missing result", R"(<c/>)", true, false, -1, "Error #-1. Please contact customer support."},
        {"silent failure", R"(<c result="5502"/>)", false, false, 5502, nullptr},
    };
    TParserModule parser;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Label);
        // A new presenter for each case, so shown starts empty every time.
        RecordingPresenter presenter;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.Xml));
        // Seeded with a value no case expects, so each case shows that CheckResult wrote the code.
        int code = 12345;
        EXPECT_EQ(parser.CheckResult(doc.first_child(), code, c.Show), c.Ok);
        EXPECT_EQ(code, c.Code);
        if (!c.Shown) {
            EXPECT_TRUE(presenter.shown.empty());
            continue;
        }
        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_EQ(presenter.shown[0].kind, TMessagePresenter::Kind::Info);
        EXPECT_EQ(presenter.shown[0].text, QLatin1String(c.Shown));
    }
    int code = 0;
    // A null node fails and sets the code to -1.
    EXPECT_FALSE(parser.CheckResult(pugi::xml_node(), code, false));
    EXPECT_EQ(code, -1);
}

} // namespace
