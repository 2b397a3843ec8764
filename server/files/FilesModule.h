#pragma once
#include "protocol/ServerModule.h"

namespace cr {

class RequestContext;

// Answers the file manager's requests (object "filemanager"): the system files, the files of
// one table and a player's logo, each entry with id, name, size, version, URL, types and SHA-256.
class FilesModule : public ServerModule {
public:
    std::string Name() const override { return "files"; }
    std::vector<Migration> Migrations() const override;
    void Register(CommandRegistry &registry, ServerServices &services) override;

private:
    static void GetSystemFiles(RequestContext &ctx);
    static void GetProcessFiles(RequestContext &ctx);
    static void GetPlayerLogo(RequestContext &ctx);
};

} // namespace cr
