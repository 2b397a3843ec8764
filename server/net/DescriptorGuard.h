#pragma once
#include <cstddef>
#include <string>

namespace cr {

// Keeps the process away from its file-descriptor limit. At start the soft limit is raised
// to the hard one; then every listener asks Admit() before it keeps a new connection, which
// refuses once fewer than the reserve of descriptors would be left. A refused connection is
// accepted and closed at once, so the listeners never hit "too many open files" (which
// would stop them accepting) and the database, logs and mail keep the descriptors they need.
class DescriptorGuard {
public:
    explicit DescriptorGuard(std::size_t reserve) : FReserve(reserve) {}

    // Raises the soft limit to the hard limit; returns a line for the log.
    std::string RaiseLimit();
    // Counts the descriptors open now; call once the server is up, before connections come.
    void SetBaseline();

    bool Admit() const;
    void Opened() { ++FConnections; }
    void Closed()
    {
        if (FConnections > 0)
            --FConnections;
    }
    std::size_t Limit() const { return FLimit; }
    std::size_t InUse() const { return FBaseline + FConnections; }

    static std::size_t OpenDescriptors();
    static std::size_t SoftLimit();

private:
    std::size_t FReserve;
    std::size_t FLimit = SoftLimit();
    std::size_t FBaseline = 0;
    std::size_t FConnections = 0;
};

} // namespace cr
