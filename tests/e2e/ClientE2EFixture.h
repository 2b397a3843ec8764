#pragma once

// The client in this process against a cardroomd with its demo data on loopback ports whose
// robots act at once: what a player sees after start-up, with the lobby shown.

#include "TableE2ESupport.h"

#include "account/TUserModule.h"
#include "account/forms/TLoginForm.h"
#include "cashier/TCashierModule.h"
#include "cashier/forms/TCashierForm.h"
#include "lobby/forms/TLobbyForm.h"
#include "ui/forms/TExitForm.h"

namespace cr::test {

constexpr int Patience = 30000;

class ClientE2EFixture : public TableE2EFixture {
protected:
    void ConfigureServer(cr::ServerConfig &Config) override { Config.RobotDelayMs = 0; }

    void SetUp() override
    {
        TableE2EFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(
            WaitFor([] { return SessionModule->State() == ssWorking && LobbyForm->isVisible(); }, Patience));
    }
};

} // namespace cr::test
