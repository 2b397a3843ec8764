#pragma once

#include <QString>

#include <memory>

class QSettings;
class TDataList;

// Persists the settings tree (one attribute a setting, all values text) in the
// user's settings store: QSettings "CorvalenPoker"/"Settings" (the registry key
// HKCU\SOFTWARE\CorvalenPoker\Settings on Windows, ~/.config/CorvalenPoker/Settings.conf
// on Linux), or the INI file named by --settings. Names are stored in lower case.
class TSettingsStore {
public:
    // Applies every default, then every stored non-empty value on top.
    static void LoadFromRegistry(TDataList &Settings);
    // Writes every attribute as a string value (the two remembered-credential values
    // are removed first, so they are written only when the tree holds them). On
    // failure logs, shows a warning and returns false; the store stays as it was.
    static bool SaveToRegistry(const TDataList &Settings);
    // Sets the defaults alone (part of LoadFromRegistry).
    static void ApplyDefaults(TDataList &Settings);
    // The backend in use: the --settings INI file or the user's native store.
    static std::unique_ptr<QSettings> OpenBackend();

    // The remembered credentials are kept enciphered under the credentials key
    // (setting "credentialskey"). Encipher gives "" for ""; Decipher gives "" for a
    // value that does not decipher.
    static QString EncipherCredential(const TDataList &Settings, const QString &Text);
    static QString DecipherCredential(const TDataList &Settings, const QString &Body);

    // Setting names used by several modules.
    static constexpr const char *RememberedLoginName = "19775S19N81B5V207K29ZZ97616661869502959LPNPNJHWVLAHN";
    static constexpr const char *RememberedPassword = "0H1T10KSY5W97264057S01ORB97V58Q96V2D6PDQ229NWQA5978I";
    static constexpr const char *LoggingCode = "67738PGU14BX841UBPHO251WBMZEVQN1969173J712L896GNO6G3";
    static constexpr const char *LobbyAccess = "L7X2PC1136IB150322WF343CY39AVCQ24WXKGFG61164CWGI11U9";
    // The code the logging-code setting must hold for diagnostics mode.
    static constexpr const char *DiagnosticsCode = "diagnosticscode";
    // Server used when "host" / "port" are empty.
    static constexpr const char *DefaultHost = "defaulthost";
    static constexpr const char *DefaultPort = "defaultport";
    // Pass phrase of the Blowfish transport's connection key.
    static constexpr const char *PassPhrase = "passphrase";
    // Text the remembered-credentials key is derived from.
    static constexpr const char *CredentialsKey = "credentialskey";
    static constexpr const char *WebServiceHost = "webservicehost";
    static constexpr const char *WebSite = "website";
    static constexpr const char *WebCashier = "webcashier";
    // Extra CA certificates (PEM file) trusted for the TLS transport.
    static constexpr const char *SslCaFile = "sslcafile";
    // Base64 of the Ed25519 key that signs client updates.
    static constexpr const char *UpdatePublicKey = "updatepublickey";
};
