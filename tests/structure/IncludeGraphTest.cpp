// The client's folders are layered: no folder includes, directly or through others, a folder
// that includes it back. The test prints the folder -> folder edges of client/ and fails with
// the folders of each loop and the include lines inside it.
#include "IncludeGraph.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

std::string Describe(const IncludeGraph &Graph)
{
    std::string text;
    for (const auto &loop : Graph.Loops()) {
        text += "loop:";
        for (const std::string &folder : loop)
            text += " " + folder;
        text += "\n";
        for (const std::string &from : loop)
            for (const std::string &to : loop)
                for (const std::string &line : Graph.Witnesses(from, to))
                    text += "  " + from + " -> " + to + "  " + line + "\n";
    }
    return text;
}

TEST(IncludeGraph, ClientFoldersHaveNoLoop)
{
    const IncludeGraph graph = IncludeGraph::Read(CR_SOURCE_DIR "/client");
    std::cout << "client folder -> folder includes:\n";
    for (const std::string &line : graph.EdgeLines())
        std::cout << "  " << line << "\n";
    ASSERT_FALSE(graph.EdgeLines().empty()) << "no include edge found: wrong folder?";
    EXPECT_TRUE(graph.Loops().empty()) << Describe(graph);
}

TEST(IncludeGraph, FindsEveryFolderOfALoop)
{
    // core -> net -> lobby -> core, and core <-> net directly; a commented include counts for nothing.
    const IncludeGraph graph = IncludeGraph::Read(CR_TEST_DATA_DIR "/structure/loop");
    EXPECT_EQ(graph.EdgeLines(), (std::vector<std::string>{"core -> net (1)", "lobby -> core (1)",
                                                           "net -> core (1)", "net -> lobby (1)"}));
    EXPECT_EQ(graph.MutualPairs(), (std::vector<std::string>{"core <-> net"}));
    ASSERT_EQ(graph.Loops().size(), 1u);
    EXPECT_EQ(graph.Loops()[0], (std::set<std::string>{"core", "lobby", "net"}));
    EXPECT_NE(Describe(graph).find("net/Channel.cpp: #include \"lobby/Lobby.h\""), std::string::npos);
}

TEST(IncludeGraph, LayeredTreeHasNoLoop)
{
    // Subfolders (lobby/forms) belong to their top folder.
    const IncludeGraph graph = IncludeGraph::Read(CR_TEST_DATA_DIR "/structure/layered");
    EXPECT_EQ(graph.EdgeLines(),
              (std::vector<std::string>{"lobby -> core (1)", "lobby -> net (2)", "net -> core (1)"}));
    EXPECT_TRUE(graph.MutualPairs().empty());
    EXPECT_TRUE(graph.Loops().empty());
}

} // namespace
