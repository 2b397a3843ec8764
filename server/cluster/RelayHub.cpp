/*
 * Routes by connection id: local ids go to the listener, others to the installed sender, and
 * without one the send fails.
 */
#include "cluster/RelayHub.h"

namespace cr {

bool RelayHub::SendTo(std::uint64_t connectionId, const std::string &xml)
{
    if (!IsRemote(connectionId))
        return FLocal.SendTo(connectionId, xml);
    return FRemote && FRemote(NodeOf(connectionId), LocalOf(connectionId), xml);
}

} // namespace cr
