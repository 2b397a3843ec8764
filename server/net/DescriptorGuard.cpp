/*
 * Reads and raises the process's open-file limit and counts the descriptors open at startup. Admit
 * compares that baseline, plus the connections counted through Opened and Closed, plus the
 * reserve, against the cached limit. RaiseLimit refreshes the cached limit after changing it.
 */
#include "net/DescriptorGuard.h"

#include <QDir>
#include <sys/resource.h>

namespace cr {

std::size_t DescriptorGuard::SoftLimit()
{
    rlimit r{};
    // A failed query and an unlimited soft limit both give a fixed ceiling of 2^20, so Admit
    // always has a finite number to compare with.
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    return static_cast<std::size_t>(r.rlim_cur);
}

std::size_t DescriptorGuard::OpenDescriptors()
{
    // Linux lists the open descriptors here (the listing itself holds one more for a moment).
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // Without /proc the count is 0, so SetBaseline then adds nothing to InUse.
    if (!fds.exists())
        return 0;
    return static_cast<std::size_t>(
        fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

std::string DescriptorGuard::RaiseLimit()
{
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0)
        return "descriptor limit unknown";
    const auto before = r.rlim_cur;
    // Only a soft limit below the hard one is raised; if setrlimit refuses, rlim_cur is put back
    // so the message reports no change.
    if (r.rlim_cur != r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &r) != 0)
            r.rlim_cur = before;
    }
    FLimit = SoftLimit();
    const auto text = [](rlim_t v) {
        return v == RLIM_INFINITY ? std::string("unlimited") : std::to_string(v);
    };
    if (r.rlim_cur == before)
        return "descriptor limit " + text(before) + " (the hard limit)";
    return "descriptor limit raised from " + text(before) + " to " + text(r.rlim_cur);
}

void DescriptorGuard::SetBaseline()
{
    FBaseline = OpenDescriptors();
}

bool DescriptorGuard::Admit() const
{
    // The comparison is strict: with limit 1024, reserve 64 and 960 in use, 1024 is not below
    // 1024, so the connection is refused.
    return InUse() + FReserve < FLimit;
}

} // namespace cr
