#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The folder → folder include graph of a source tree laid out as <root>/<folder>/...: every
// line `#include "<folder>/..."` in a .h or .cpp under one top folder that names another top
// folder of the root is an edge between the two. Lines that are not include directives
// (comments, strings) do not count; an include of the file's own folder is no edge.
class IncludeGraph {
public:
    // From -> (To -> number of include lines).
    using Edges = std::map<std::string, std::map<std::string, int>>;

    static IncludeGraph Read(const std::filesystem::path &Root);

    const Edges &Edge() const { return FEdges; }
    // "from -> to (n)" per edge, sorted.
    std::vector<std::string> EdgeLines() const;
    // The folder pairs that include each other directly ("a <-> b", a before b).
    std::vector<std::string> MutualPairs() const;
    // Every group of two or more folders that reach one another through includes (the
    // strongly connected components): empty when the graph is layered.
    std::vector<std::set<std::string>> Loops() const;
    // The files behind one edge, each with its include line, for a readable failure.
    std::vector<std::string> Witnesses(const std::string &From, const std::string &To) const;

private:
    Edges FEdges;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> FWitnesses;
    std::set<std::string> FFolders;
};
