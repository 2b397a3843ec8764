/*
 * Returns the first module in Modules whose Name equals the given name, or nullptr.
 */
#include "protocol/ServerServices.h"

#include "protocol/ServerModule.h"

namespace cr {

ServerModule *ServerServices::FindModule(const std::string &name) const
{
    for (ServerModule *m : Modules)
        if (m->Name() == name)
            return m;
    return nullptr;
}

} // namespace cr
