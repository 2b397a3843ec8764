/*
 * Exercises TSettingsStore against an INI file in a fresh temporary folder. Each fixture test
 * points cr::AppOptions at Settings.ini there and opens the logger in the same folder, so loads,
 * saves and their failure lines can all be read back. Loading yields the defaults wherever the
 * file holds nothing or an empty value. Saving writes each attribute under a lower-case key and
 * drops remembered-credential keys the list lacks. The credential test uses no fixture, since it
 * only enciphers and deciphers with the key taken from the defaults.
 */
#include "core/TSettingsStore.h"

#include "RecordingPresenter.h"
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TLogger.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own QTemporaryDir, so no settings file or log line carries over between
// tests.
class TSettingsStoreTest : public ::testing::Test {
protected:
    // The settings path must be set before any load or save, since the store takes only the list
    // as an argument and reads the path from cr::AppOptions.
    void SetUp() override
    {
        // The file does not exist yet, so a load before WriteIni sees only defaults.
        FFile = FDir.filePath("Settings.ini");
        cr::AppOptions::SetSettingsFile(FFile);
        TDataList none;
        // Logger output goes to DAZ.log in the same folder, which is where Log() reads it.
        Logger.Open(FDir.path(), none);
    }
    void TearDown() override
    {
        // Resetting cr::AppOptions keeps the next test from inheriting a path inside a folder that
        // is about to be deleted.
        Logger.Close();
        cr::AppOptions::Reset();
    }
    // A failed ASSERT_TRUE here only returns from this helper, so the calling test goes on to load
    // whatever the file holds.
    void WriteIni(const QByteArray &text)
    {
        QFile file(FFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // An absent log gives an empty string, so contains() checks simply come out false.
    QString Log() const
    {
        QFile file(FDir.filePath("DAZ.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir FDir;
    QString FFile;
};

} // namespace

// With no settings file, the loaded list must equal the built-in defaults, empty entries included.
TEST_F(TSettingsStoreTest, FirstRunHasDefaultsAndSavingWritesLowerCaseNames)
{
    TDataList settings;
    TSettingsStore::LoadFromRegistry(settings);
    const struct {
        const char *name;
        const char *value;
    } expected[] = {
        {"HideWelcomeMessage", "1"},
        {"ShowPlayMoneyTables", "1"},
        {"ShowNoLimitTables", "0"},
        {"HideCompletedTournament", "1"},
        {"HideRunningTournamens", "0"},
        {"DeckColor", "black"},
        {"EnableAnimation", "1"},
        {"EnableSounds", "1"},
        {"ChatMode", "2"},
        {"AffiliateID", "1"},
        {"AdvertisementID", "0"},
        {"webservicehost", "127.0.0.1:8080"},
        {"defaulthost", "127.0.0.1"},
        {"defaultport", "4000"},
        {"passphrase", "Wu8ba"},
        {"credentialskey", "Lm3#tYq9ZvB2hKx7n"},
        {"website", "http://127.0.0.1:8080"},
        {"webcashier", "http://127.0.0.1:8080"},
        {"host", ""},
        {"port", ""},
        {"ssl", ""},
        {"sslcafile", ""},
        {"Logging", ""},
    };
    // Names are looked up in mixed and lower case alike, so GetString must match them without
    // regard to case.
    for (const auto &row : expected) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(settings.GetString(row.name), QString::fromLatin1(row.value));
    }
    // An empty Logging value reads as false.
    EXPECT_FALSE(settings.GetBoolean("Logging"));
    // A missing file is not a load failure, so no failure line is logged.
    EXPECT_FALSE(Log().contains("failed"));

    // Saving writes each attribute under its lower-cased name; for example ChatMode comes back as
    // chatmode with the value 2.
    ASSERT_TRUE(TSettingsStore::SaveToRegistry(settings));
    QSettings stored(FFile, QSettings::IniFormat);
    EXPECT_EQ(stored.value("chatmode").toString(), "2");
    EXPECT_EQ(stored.value("hidewelcomemessage").toString(), "1");
    for (const QString &key : stored.allKeys())
        EXPECT_EQ(key, key.toLower());
    // The key count equals the attribute count, so empty defaults such as host are written too and
    // no extra key appears.
    EXPECT_EQ(stored.allKeys().size(), settings.AttributeCount());
}

TEST_F(TSettingsStoreTest, StoredValuesOverrideDefaultsUnlessEmpty)
{
    // DeckColor is stored empty, so its default must stay; QSettings reads the unquoted host list
    // as a string list and the quoted "0" as the plain text 0.
    WriteIni("[General]\nChatMode=0\nDeckColor=\nhost=10.0.0.1,10.0.0.2\nEnableSounds=\"0\"\n"
             "SessionGameVersion=7.1\n");
    TDataList settings;
    TSettingsStore::LoadFromRegistry(settings);
    EXPECT_EQ(settings.GetString("chatmode"), "0");
    EXPECT_EQ(settings.GetString("DeckColor"), "black");
    // The two hosts come back joined by a comma as one string value.
    EXPECT_EQ(settings.GetString("host"), "10.0.0.1,10.0.0.2");
    EXPECT_FALSE(settings.GetBoolean("EnableSounds"));
    // A key with no default is kept as well.
    EXPECT_EQ(settings.GetString("sessiongameversion"), "7.1");

    // A save and a new load keep all of it, the two hosts still as one setting.
    ASSERT_TRUE(TSettingsStore::SaveToRegistry(settings));
    TDataList again;
    TSettingsStore::LoadFromRegistry(again);
    EXPECT_EQ(again.GetString("host"), "10.0.0.1,10.0.0.2");
    EXPECT_EQ(again.GetString("ChatMode"), "0");
    // The reload yields the same number of attributes, so nothing was added or lost in the round
    // trip.
    EXPECT_EQ(again.AttributeCount(), settings.AttributeCount());
}

TEST_F(TSettingsStoreTest, AffiliateDefaultsNeverReplaceKnownValues)
{
    TDataList settings;
    // A value already in the list when loading starts is not replaced by its default, while an
    // absent one such as AdvertisementID is filled in.
    settings.SetString("AffiliateID", "77");
    TSettingsStore::LoadFromRegistry(settings);
    EXPECT_EQ(settings.GetString("AffiliateID"), "77");
    EXPECT_EQ(settings.GetString("AdvertisementID"), "0");

    // A stored value does replace it, and the lower-case key in the file still matches
    // AffiliateID.
    WriteIni("[General]\naffiliateid=12\n");
    TSettingsStore::LoadFromRegistry(settings);
    EXPECT_EQ(settings.GetString("AffiliateID"), "12");
}

TEST_F(TSettingsStoreTest, CredentialValuesAreRewrittenOnlyFromTheTree)
{
    // The file keys are the lower-cased names of the two credential constants, matching how a save
    // writes them.
    const QString login = QString::fromLatin1(TSettingsStore::RememberedLoginName).toLower();
    const QString password = QString::fromLatin1(TSettingsStore::RememberedPassword).toLower();
    WriteIni("[General]\n" + login.toLatin1() + "=old\n" + password.toLatin1() + "=old\n");

    // A list without the credential attributes makes the save remove the old credential keys from
    // the file.
    TDataList forgotten;
    forgotten.SetString("ChatMode", "2");
    ASSERT_TRUE(TSettingsStore::SaveToRegistry(forgotten));
    {
        QSettings stored(FFile, QSettings::IniFormat);
        EXPECT_FALSE(stored.contains(login));
        EXPECT_FALSE(stored.contains(password));
    }

    TDataList notRemembered;
    // Empty credential values are still written, as empty keys rather than removed ones.
    notRemembered.SetString(TSettingsStore::RememberedLoginName, "");
    notRemembered.SetString(TSettingsStore::RememberedPassword, "");
    ASSERT_TRUE(TSettingsStore::SaveToRegistry(notRemembered));
    QSettings stored(FFile, QSettings::IniFormat);
    EXPECT_TRUE(stored.contains(login));
    EXPECT_TRUE(stored.contains(password));
    EXPECT_EQ(stored.value(login).toString(), "");
}

TEST_F(TSettingsStoreTest, FailedSaveWarnsAndLogs)
{
    // A plain file named file makes the folder part of file/Settings.ini impossible to create, so
    // the save cannot succeed.
    QFile blocker(FDir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    cr::AppOptions::SetSettingsFile(FDir.filePath("file/Settings.ini"));

    RecordingPresenter presenter;
    TDataList settings;
    settings.SetString("ChatMode", "1");
    // A failed save returns false, shows exactly one warning and logs one failure line ending in
    // CR LF.
    EXPECT_FALSE(TSettingsStore::SaveToRegistry(settings));
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].kind, TMessagePresenter::Kind::Warning);
    EXPECT_EQ(presenter.shown[0].text,
              "You must be logged in to your machine as an adminstrator to change these settings.");
    EXPECT_TRUE(Log().contains("] SessionModule.SaveToRegistry failed.\r\n"));
}

TEST_F(TSettingsStoreTest, UnreadableValueIsSkippedAndLogged)
{
    // @Size(10 20) is the QSettings form of a QSize; that key is skipped and logged while chatmode
    // and the defaults still load.
    WriteIni("[General]\nwindowsize=@Size(10 20)\nchatmode=1\n");
    TDataList settings;
    TSettingsStore::LoadFromRegistry(settings);
    EXPECT_EQ(settings.GetString("chatmode"), "1");
    EXPECT_EQ(settings.GetString("DeckColor"), "black");
    EXPECT_FALSE(settings.HasAttribute("windowsize"));
    EXPECT_TRUE(Log().contains("] SessionModule.LoadFromRegistry failed.\r\n"));
}

TEST(TSettingsStoreCredentials, EncipheredUnderTheCredentialsKey)
{
    TDataList settings;
    // ApplyDefaults alone supplies the credentials key, with no settings file involved.
    TSettingsStore::ApplyDefaults(settings);
    const QString body = TSettingsStore::EncipherCredential(settings, "player one");
    EXPECT_FALSE(body.isEmpty());
    // The enciphered body must not hold the plain text.
    EXPECT_FALSE(body.contains("player"));
    EXPECT_EQ(TSettingsStore::DecipherCredential(settings, body), "player one");
    // Empty text enciphers to empty, and a body that does not decipher gives empty text.
    EXPECT_EQ(TSettingsStore::EncipherCredential(settings, ""), "");
    EXPECT_EQ(TSettingsStore::DecipherCredential(settings, "not a body"), "");

    TDataList other;
    // A different key under CredentialsKey makes the same body decipher to empty, so the cipher
    // uses the key found in the list.
    other.SetString(TSettingsStore::CredentialsKey, "another key");
    EXPECT_EQ(TSettingsStore::DecipherCredential(other, body), "");
}
