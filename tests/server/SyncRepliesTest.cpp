// The synchronisation a client runs after connecting: one request with five commands, five
// replies routed to the modules that count them, then the first list request.
#include "LobbyCashierRig.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using crtest::Parsed;

std::string Fixture(const char *name)
{
    QFile f(QStringLiteral(CR_TEST_DATA_DIR "/server/lobby/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        return "missing fixture " + std::string(name);
    return f.readAll().trimmed().toStdString();
}

TEST(SyncReplies, TheSynchronisationRequestGetsFiveRepliesInOrderToTheirModules)
{
    crtest::Rig rig;
    cr::Session &s = rig.Connect(); // nobody logged in yet
    const auto replies = rig.Send(
        s, "<objects><object name=\"api\"><apgetcountries/><apgetstates/><apgetcurrencies/><apgetstats/>"
           "<apgetcategories/></object></objects>");
    ASSERT_EQ(replies.size(), 5u);
    const std::pair<const char *, const char *> expected[] = {{"cashier", "apgetcountries"},
                                                              {"cashier", "apgetstates"},
                                                              {"conversions", "apgetcurrencies"},
                                                              {"lobby", "apgetstats"},
                                                              {"lobby", "apgetcategories"}};
    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(expected[i].second);
        const Parsed p(replies[i]);
        EXPECT_STREQ(p.Object.attribute("name").value(), expected[i].first);
        EXPECT_STREQ(p.Command.name(), expected[i].second);
        EXPECT_EQ(p.Attr("result"), "0");
    }
    EXPECT_EQ(replies[2], Fixture("apgetcurrencies.xml"));
    EXPECT_EQ(replies[3], Fixture("apgetstats.xml"));
    EXPECT_EQ(replies[4], Fixture("apgetcategories.xml"));
}

TEST(SyncReplies, CountriesAndStatesCarryWhatTheClientKeeps)
{
    crtest::Rig rig;
    cr::Session &s = rig.Connect();
    const Parsed countries(rig.Request(s, "api", "<apgetcountries/>"));
    int count = 0;
    std::vector<std::string> usa;
    for (pugi::xml_node c : countries.Command.children("country")) {
        ++count;
        EXPECT_GT(c.attribute("id").as_int(), 0);
        EXPECT_STRNE(c.attribute("name").value(), "");
        for (const char *p = c.attribute("name").value(); *p; ++p)
            EXPECT_LT(static_cast<unsigned char>(*p), 0x80) << c.attribute("name").value();
        if (c.attribute("usa"))
            usa.push_back(std::string(c.attribute("id").value()) + " " + c.attribute("name").value() + " " +
                          c.attribute("usa").value());
    }
    EXPECT_EQ(count, 249);
    // The address window finds the USA by this flag.
    EXPECT_EQ(usa, (std::vector<std::string>{"840 United States 1"}));

    const Parsed states(rig.Request(s, "api", "<apgetstates/>"));
    // The first state stands for "no US state": the window offers a province instead.
    const pugi::xml_node outside = states.Command.first_child();
    EXPECT_STREQ(outside.attribute("id").value(), "1");
    EXPECT_STREQ(outside.attribute("countryid").value(), "0");
    const pugi::xml_node ny = states.Command.find_child_by_attribute("state", "shortname", "NY");
    EXPECT_STREQ(ny.attribute("longname").value(), "New York");
    EXPECT_STREQ(ny.attribute("countryid").value(), "840");
    int usStates = 0;
    for (pugi::xml_node st : states.Command.children("state"))
        usStates += std::string(st.attribute("countryid").value()) == "840";
    EXPECT_EQ(usStates, 51); // the fifty states and the District of Columbia
}

// After the categories the client selects its default list (the fifth subcategory) and
// asks for it together with the summary; that list reply is its sixth and last step, so
// it must succeed even when nothing is listed yet.
TEST(SyncReplies, TheFirstListRequestSucceedsOnAnEmptyLobby)
{
    crtest::Rig rig;
    cr::Session &s = rig.Connect();
    const auto replies = rig.Send(s, "<objects><object name=\"api\"><apupdatesummary/><apgetprocesses "
                                     "subcategoryid=\"5\"/></object></objects>");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_STREQ(Parsed(replies[0]).Command.name(), "apupdatesummary");
    const Parsed list(replies[1]);
    EXPECT_EQ(list.Attr("result"), "0");
    EXPECT_EQ(list.Attr("subcategoryid"), "5");
    EXPECT_TRUE(list.Command.child("columns").first_child());
    EXPECT_FALSE(list.Command.child("processes").first_child());
}

} // namespace
