/*
 * Builds a folder-to-folder include graph by scanning every .h and .cpp file under each top folder
 * of a root for quoted includes whose first path part names another top folder. Read fills all
 * three members (edge counts, the include lines behind each edge, and the folder set); the other
 * methods only read them. EdgeLines and MutualPairs format edges in map order. Loops finds groups
 * of folders that reach one another through a strongly connected components search.
 */
#include "IncludeGraph.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <regex>

namespace fs = std::filesystem;

IncludeGraph IncludeGraph::Read(const fs::path &Root)
{
    IncludeGraph graph;
    // Only the root's immediate subdirectories become folders, and files lying directly in the
    // root are never scanned. A nested folder such as lobby/forms is scanned as part of lobby by
    // the recursive iterator below.
    for (const auto &entry : fs::directory_iterator(Root))
        if (entry.is_directory())
            graph.FFolders.insert(entry.path().filename().string());

    // The anchor at line start keeps commented-out includes from matching. Group 1 is the text
    // before the first slash, so "net/Channel.h" gives "net". Includes without a slash or in angle
    // brackets never match.
    static const std::regex include(R"re(^\s*#\s*include\s*"([A-Za-z0-9_]+)/[^"]*")re");
    for (const std::string &folder : graph.FFolders) {
        for (const auto &entry : fs::recursive_directory_iterator(Root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                std::smatch match;
                if (!std::regex_search(line, match, include))
                    continue;
                const std::string target = match[1].str();
                // Self-includes are dropped, and so are includes naming something that is not a
                // top folder of the root.
                if (target == folder || !graph.FFolders.count(target))
                    continue;
                // Each matching line adds one, so two lines in lobby that include net give "lobby
                // -> net (2)". operator[] creates missing entries at zero.
                ++graph.FEdges[folder][target];
                // A witness looks like "net/Channel.cpp: #include ..."; generic_string keeps
                // forward slashes on every platform.
                graph.FWitnesses[{folder, target}].push_back(
                    fs::relative(entry.path(), Root).generic_string() + ": " + line);
            }
        }
    }
    return graph;
}

std::vector<std::string> IncludeGraph::EdgeLines() const
{
    std::vector<std::string> lines;
    // Both levels are std::map, so the lines come out sorted by source, then target, without an
    // explicit sort.
    for (const auto &[from, targets] : FEdges)
        for (const auto &[to, count] : targets)
            lines.push_back(from + " -> " + to + " (" + std::to_string(count) + ")");
    return lines;
}

std::vector<std::string> IncludeGraph::MutualPairs() const
{
    std::vector<std::string> pairs;
    for (const auto &[from, targets] : FEdges)
        for (const auto &[to, count] : targets) {
            const auto back = FEdges.find(to);
            // The from < to test reports each pair once, smaller name first: core->net plus
            // net->core yields only "core <-> net".
            if (from < to && back != FEdges.end() && back->second.count(from))
                pairs.push_back(from + " <-> " + to);
        }
    return pairs;
}

std::vector<std::set<std::string>> IncludeGraph::Loops() const
{
    // Tarjan's strongly connected components over the folders.
    std::map<std::string, int> index;
    std::map<std::string, int> low;
    std::vector<std::string> stack;
    std::set<std::string> onStack;
    std::vector<std::set<std::string>> loops;
    int next = 0;
    std::function<void(const std::string &)> visit = [&](const std::string &Folder) {
        // index is the discovery order; low is the smallest index reachable from this folder
        // through folders still on the stack.
        index[Folder] = low[Folder] = next++;
        stack.push_back(Folder);
        onStack.insert(Folder);
        if (const auto it = FEdges.find(Folder); it != FEdges.end())
            for (const auto &[to, count] : it->second) {
                if (!index.count(to)) {
                    visit(to);
                    low[Folder] = std::min(low[Folder], low[to]);
                } else if (onStack.count(to)) {
                    // A target already on the stack belongs to the current component, so its index
                    // can lower low.
                    low[Folder] = std::min(low[Folder], index[to]);
                }
            }
        // Only the first-discovered folder of a component (low equal to index) pops it; every
        // other folder returns and leaves its entries on the stack.
        if (low[Folder] != index[Folder])
            return;
        std::set<std::string> component;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            component.insert(member);
        } while (member != Folder);
        // Single folders are never reported; they cannot include themselves because Read drops
        // self-includes.
        if (component.size() > 1)
            loops.push_back(std::move(component));
    };
    // Starting from every folder, including those with no outgoing edges, visits each folder
    // exactly once.
    for (const std::string &folder : FFolders)
        if (!index.count(folder))
            visit(folder);
    return loops;
}

std::vector<std::string> IncludeGraph::Witnesses(const std::string &From, const std::string &To) const
{
    const auto it = FWitnesses.find({From, To});
    // An unknown pair gives an empty vector; otherwise the stored lines are returned by value.
    return it == FWitnesses.end() ? std::vector<std::string>() : it->second;
}
