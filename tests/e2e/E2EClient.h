#pragma once

// The client in this process, built as the program builds it (BuildApplication), aimed at a
// cardroomd on loopback: its data folder and settings file in a temporary folder, no splash,
// remembered logins in the enciphered settings (a test machine has no desktop credential
// store) and the application's end recorded instead of performed.

#include "app/forms/ClientApplication.h"

#include <QSettings>
#include <QString>

#include <functional>

namespace cr::test {

// Writes the settings that aim the client at the server: host, plain port, no TLS, the web
// site when HttpPort is given, and no welcome message after each login.
inline void AimClient(const QString &SettingsFile, int PlainPort, int HttpPort = 0)
{
    QSettings ini(SettingsFile, QSettings::IniFormat);
    ini.setValue(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    ini.setValue(QStringLiteral("port"), PlainPort);
    ini.setValue(QStringLiteral("ssl"), 0);
    if (HttpPort > 0)
        ini.setValue(QStringLiteral("website"), QStringLiteral("http://127.0.0.1:%1").arg(HttpPort));
    ini.setValue(QStringLiteral("HideWelcomeMessage"), QStringLiteral("1"));
}

inline cr::ClientApplication::Options ClientOptions(
    const QString &DataDir, const QString &SettingsFile, std::function<void()> Quit = [] {})
{
    cr::ClientApplication::Options options;
    options.DataDir = DataDir + QLatin1Char('/');
    options.SettingsFile = SettingsFile;
    options.ShowSplash = false;
    options.UseCredentialStore = false;
    options.QuitApplication = std::move(Quit);
    return options;
}

} // namespace cr::test
