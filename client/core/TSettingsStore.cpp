/*
 * Loads and saves the settings list through QSettings, using the INI file named by AppOptions or
 * else the native per-user store. Loading applies the built-in defaults first and then lays every
 * non-empty stored value over them. Saving first removes the remembered credentials from the
 * store, then writes every named attribute as text. A failed save is logged and shown as a warning
 * through the message presenter. Credentials are enciphered and deciphered with a key derived from
 * the CredentialsKey setting.
 */
#include "core/TSettingsStore.h"

#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"
#include "core/TMessagePresenter.h"

#include "LmdDigest.h"
#include "StringCipher.h"

#include <QSettings>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

namespace {

// A setting's name and its default text, both pointing to string literals.
struct Default {
    const char *Name;
    const char *Value;
};

// Every setting with a default; the deployment values (server, web addresses, pass
// phrase, keys) are here too so an operator can point a client elsewhere.
constexpr std::array<Default, 31> Defaults{{
    {"HideWelcomeMessage", "1"},
    {"ShowPlayMoneyTables", "1"},
    {"ShowNoLimitTables", "0"},
    {"ShowLimitTables", "0"},
    {"ShowLPTables", "0"},
    {"HideCompletedTournament", "1"},
    {"HideRunningTournamens", "0"},
    {"HideFullTables", "0"},
    {"DeckColor", "black"},
    {"Use4ColorsDeck", "0"},
    {"EnableAnimation", "1"},
    {"EnableChatBubbles", "0"},
    {"EnableSounds", "1"},
    {"ReverseStereoPanning", "0"},
    {"ChatMode", "2"},
    // The table HUD and the window alerts when a turn needs the player.
    {"HudEnabled", "1"},
    {"TableAlerts", "1"},
    {"SessionStatisticsAlwaysOnTop", "0"},
    {"PreserveStatisticsNextSession", "0"},
    {"ProcessStatisticsLogging", "0"},
    {TSettingsStore::WebServiceHost, "127.0.0.1:8080"},
    {TSettingsStore::DefaultHost, "127.0.0.1"},
    {TSettingsStore::DefaultPort, "4000"},
    {TSettingsStore::PassPhrase, "Wu8ba"},
    {TSettingsStore::CredentialsKey, "Lm3#tYq9ZvB2hKx7n"},
    {TSettingsStore::WebSite, "http://127.0.0.1:8080"},
    {TSettingsStore::WebCashier, "http://127.0.0.1:8080"},
    {TSettingsStore::SslCaFile, ""},
    // The public half of the demo server's update-signing pair (server/keys/).
    {TSettingsStore::UpdatePublicKey, "PT9rAWFAqep7YfP+/2fbwultiim/HvvcJ2kbe0K1v78="},
    {TSettingsStore::DiagnosticsCode, "R8W3N6Y1L4P9Z2X7C5V0B3M8Q1T6K4J9H2G7F5D0S3A8E1U6W4R9"},
    // The lobby access code (TLobbyModule::LobbyAccessCodeSetting).
    {"lobbyaccesscode", "Z1Y4X7W2V5U8T3S6R9Q0P4N7M1L5K8J2H6G9F3E0D4C7B1A5Z8Y2"},
}};

// Defaults that never replace a value the tree already holds.
constexpr std::array<Default, 2> KeptDefaults{{
    {"AffiliateID", "1"},
    {"AdvertisementID", "0"},
}};

// Text of the warning shown when saving fails.
constexpr auto SaveFailedText =
    "You must be logged in to your machine as an adminstrator to change these settings.";

// A stored value as text; lists written by hand ("a,b" in an INI file) come back
// joined. False for values that are not text.
bool StoredText(const QVariant &value, QString &text)
{
    // Integers and booleans become text through QVariant::toString, for example 4000 gives "4000"
    // and true gives "true". Any other type, such as a map, is reported as unreadable.
    switch (value.typeId()) {
    case QMetaType::QString:
        text = value.toString();
        return true;
    case QMetaType::QStringList:
        // A hand-written INI value a,b is read back as the list ["a","b"], and joining restores
        // "a,b".
        text = value.toStringList().join(QLatin1Char(','));
        return true;
    case QMetaType::QByteArray:
        text = QString::fromUtf8(value.toByteArray());
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        text = value.toString();
        return true;
    default:
        return false;
    }
}

// Encipher and decipher both derive their key here from the current CredentialsKey setting, so
// that setting decides which key applies.
cr::Key16 CredentialKey(const TDataList &Settings)
{
    return cr::GenerateKey(Settings.GetString(QLatin1String(TSettingsStore::CredentialsKey)).toStdString());
}

} // namespace

// A non-empty SettingsFile selects an INI file. Otherwise the platform's native per-user store is
// used.
std::unique_ptr<QSettings> TSettingsStore::OpenBackend()
{
    const QString file = cr::AppOptions::SettingsFile();
    if (!file.isEmpty())
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("CorvalenPoker"), QStringLiteral("Settings"));
}

void TSettingsStore::ApplyDefaults(TDataList &Settings)
{
    // Plain defaults overwrite whatever the list already holds. The kept ones below only fill
    // names whose value is empty.
    for (const Default &d : Defaults)
        Settings.SetString(QLatin1String(d.Name), QLatin1String(d.Value));
    for (const Default &d : KeptDefaults) {
        if (Settings.GetString(QLatin1String(d.Name)).isEmpty())
            Settings.SetString(QLatin1String(d.Name), QLatin1String(d.Value));
    }
}

void TSettingsStore::LoadFromRegistry(TDataList &Settings)
{
    // Stored values are collected first and applied after the defaults, so each stored value
    // replaces its default.
    std::vector<std::pair<QString, QString>> stored;
    bool failed = false;
    try {
        const auto backend = OpenBackend();
        for (const QString &key : backend->allKeys()) {
            QString text;
            if (!StoredText(backend->value(key), text)) {
                // One unreadable value is skipped; the others and the defaults still apply.
                failed = true;
                continue;
            }
            // An empty stored value is not kept, so that setting keeps its default.
            if (!text.isEmpty())
                stored.emplace_back(key, text);
        }
        // The backend status is read only after every key has been read.
        failed = failed || backend->status() != QSettings::NoError;
    } catch (const std::exception &) {
        failed = true;
    }
    // Defaults apply even when reading failed, so the list always holds them.
    ApplyDefaults(Settings);
    for (const auto &[name, value] : stored)
        Settings.SetString(name, value);
    // Load failures are only logged, and no message is shown.
    if (failed)
        Logger.Log(QStringLiteral("SessionModule.LoadFromRegistry failed."), 1);
}

bool TSettingsStore::SaveToRegistry(const TDataList &Settings)
{
    bool saved = false;
    try {
        const auto backend = OpenBackend();
        // A store that cannot be written counts as a failed save.
        if (backend->isWritable()) {
            // Each remembered credential is removed under both its lower-case and its exact name.
            // If the list still holds one, the loop below writes it again.
            for (const char *credential : {RememberedLoginName, RememberedPassword}) {
                backend->remove(QString::fromLatin1(credential).toLower());
                backend->remove(QString::fromLatin1(credential));
            }
            for (int i = 0; i < Settings.AttributeCount(); ++i) {
                const QString name = Settings.GetAttributeName(i);
                // Attributes with an empty name are skipped, and every value is written as text.
                if (!name.isEmpty())
                    backend->setValue(name, Settings.GetAttributeValue(i).ToString());
            }
            // The save succeeds only if the status is NoError once sync has flushed the writes.
            backend->sync();
            saved = backend->status() == QSettings::NoError;
        }
    } catch (const std::exception &) {
        saved = false;
    }
    if (!saved) {
        Logger.Log(QStringLiteral("SessionModule.SaveToRegistry failed."), 1);
        cr::MessagePresenter().Present(TMessagePresenter::Kind::Warning, QLatin1String(SaveFailedText),
                                       QStringLiteral("CorvalenPoker"));
    }
    return saved;
}

QString TSettingsStore::EncipherCredential(const TDataList &Settings, const QString &Text)
{
    // Empty text gives an empty result without deriving a key.
    if (Text.isEmpty())
        return QString();
    return QString::fromStdString(cr::EncryptString(Text.toStdString(), CredentialKey(Settings)));
}

QString TSettingsStore::DecipherCredential(const TDataList &Settings, const QString &Body)
{
    // An empty body gives an empty result without deriving a key.
    if (Body.isEmpty())
        return QString();
    return QString::fromStdString(cr::DecryptString(Body.toStdString(), CredentialKey(Settings)));
}
