#pragma once

// The client in this process with its lobby, account and cashier windows, against a
// cardroomd with its demo data on loopback ports: what a player sees after start-up.

#include "TableE2ESupport.h"

#include "account/TUserModule.h"
#include "account/forms/TLoginForm.h"
#include "cashier/CashierLinks.h"
#include "cashier/TCashierModule.h"
#include "cashier/forms/TCashierForm.h"
#include "core/forms/TExitForm.h"
#include "lobby/forms/TLobbyForm.h"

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
        // The rest of the application, in the order the client builds it.
        app.Create(LobbyForm);
        app.Create(UserModule);
        UserModule->SetCredentialVault(nullptr);
        app.Create(CashierModule);
        app.Open([] { cr::CashierLinks::Attach(*CashierModule, UserModule, LobbyModule, ProcessModule); },
                 [] { cr::CashierLinks::Detach(*CashierModule, UserModule, LobbyModule, ProcessModule); });
        app.Create(CashierForm);
        app.Create(ExitForm);
        app.Create(LoginForm);
        SessionModule->QuitApplication = [this] { ++quits; };
        ASSERT_TRUE(
            WaitFor([] { return SessionModule->State() == ssWorking && LobbyForm->isVisible(); }, Patience));
    }

    void LogIn()
    {
        const cr::DemoAccount &account = server->DemoAccounts().front();
        UserModule->Login(QString::fromStdString(account.LoginName), QString::fromStdString(account.Password),
                          false);
        ASSERT_TRUE(WaitFor([] { return UserModule->Logged(); }, Patience));
    }

    int quits = 0;
};

} // namespace cr::test
