#include "accounts/PasswordWorkers.h"

#include <algorithm>

namespace cr {

PasswordWorkers::PasswordWorkers(int threads)
{
    FPool.setMaxThreadCount(std::max(1, threads));
    FPool.setExpiryTimeout(60000);
}

PasswordWorkers::~PasswordWorkers()
{
    FPool.waitForDone();
    // FHome goes after the pool: results still queued for it are discarded with it.
}

} // namespace cr
