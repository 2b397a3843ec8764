// The Options window with the table pages: what they show from the settings store, what
// they refuse, and what they keep and hand on to the open tables.
#include "core/AppOptions.h"
#include "core/TDataList.h"
#include "core/TSessionModule.h"
#include "tables/TProcessModule.h"
#include "tables/TablePreferences.h"
#include "tables/forms/HotkeysOptionsPage.h"
#include "tables/forms/TableOptionsPage.h"
#include "tables/forms/TableWindowFactory.h"
#include "ui/forms/TOptionsForm.h"

#include "RecordingPresenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a temporary data directory and settings file, a fresh session module put into the
// global SessionModule, a process module with the table window factory installed, and an options
// form. The form is built last, and the Tables and Hotkeys pages must both be found on it, or the
// test stops.
class OptionsPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The data directory is given with a trailing slash.
        cr::AppOptions::SetDataDir(dir.path() + QLatin1Char('/'));
        cr::AppOptions::SetSettingsFile(dir.filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<TSessionModule>();
        SessionModule = session.get();
        module = std::make_unique<TProcessModule>();
        cr::TableWindowFactory::Install(*module);
        form = std::make_unique<TOptionsForm>();
        tables = dynamic_cast<cr::TableOptionsPage *>(form->Page(QStringLiteral("Tables")));
        hotkeys = dynamic_cast<cr::HotkeysOptionsPage *>(form->Page(QStringLiteral("Hotkeys")));
        ASSERT_NE(tables, nullptr);
        ASSERT_NE(hotkeys, nullptr);
    }

    // Tears down in reverse; the global pointer is cleared before the session is destroyed, so it
    // never points to a freed module.
    void TearDown() override
    {
        form.reset();
        module.reset();
        SessionModule = nullptr;
        session.reset();
        cr::AppOptions::Reset();
    }

    // Reads the INI file straight from disk under both the lower-cased name and the name as given,
    // and joins the two. For "Hotkeys" a value kept under either "hotkeys" or "Hotkeys" is found;
    // the result is empty when neither exists.
    QString Stored(const QString &Name) const
    {
        QSettings ini(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        return ini.value(Name.toLower()).toString() + ini.value(Name).toString();
    }

    QTemporaryDir dir;
    std::unique_ptr<TSessionModule> session;
    std::unique_ptr<TProcessModule> module;
    std::unique_ptr<TOptionsForm> form;
    cr::TableOptionsPage *tables = nullptr;
    cr::HotkeysOptionsPage *hotkeys = nullptr;
    // Catches the messages Apply shows when it refuses a page.
    RecordingPresenter presenter;
};

TEST_F(OptionsPagesTest, ShowsTheDefaultsPlayersKnow)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Options"));
    EXPECT_EQ(form->PageList()->item(0)->text(), QStringLiteral("Tables"));
    EXPECT_EQ(form->PageList()->item(1)->text(), QStringLiteral("Hotkeys"));
    EXPECT_EQ(tables->Layout->currentData().toString(), QStringLiteral("tile"));
    EXPECT_EQ(tables->Alert->currentData().toString(), QStringLiteral("front"));
    EXPECT_TRUE(tables->ConfirmAllIn->isChecked());
    EXPECT_EQ(tables->Preset1->text(), QStringLiteral("3bb"));
    EXPECT_EQ(hotkeys->Editor(QStringLiteral("fold"))->keySequence().toString(), QStringLiteral("F"));
    EXPECT_EQ(hotkeys->Editor(QStringLiteral("checkfold"))->keySequence().toString(),
              QStringLiteral("Shift+F"));
    EXPECT_EQ(hotkeys->Editor(QStringLiteral("nexttable"))->keySequence().toString(), QStringLiteral("N"));
}

TEST_F(OptionsPagesTest, RebindsKeysAndRefusesTwoActionsOnOneKey)
{
    hotkeys->Editor(QStringLiteral("fold"))->setKeySequence(QKeySequence(QStringLiteral("F1")));
    hotkeys->Editor(QStringLiteral("check"))->setKeySequence(QKeySequence(QStringLiteral("F1")));
    // Apply refuses a key bound to two actions; its one message names both actions, the Hotkeys
    // page (row 1) is brought up, and nothing reaches the store.
    EXPECT_FALSE(form->Apply());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_TRUE(presenter.shown[0].text.contains(QStringLiteral("\"Fold\" and \"Check\"")))
        << presenter.shown[0].text.toStdString();
    EXPECT_EQ(form->PageList()->currentRow(), 1) << "the page with the problem shows";
    EXPECT_TRUE(Stored(QStringLiteral("Hotkeys")).isEmpty()) << "nothing is kept";

    hotkeys->Editor(QStringLiteral("check"))->setKeySequence(QKeySequence(QStringLiteral("Ctrl+K")));
    // A cleared editor is kept as an empty binding rather than falling back to its default.
    hotkeys->Editor(QStringLiteral("allin"))->clear();
    ASSERT_TRUE(form->Apply());
    const auto keys = cr::TablePreferences::ParseHotkeys(
        cr::TablePreferences::Value(SessionModule->Settings(), cr::TablePreferences::HotkeysSetting));
    EXPECT_EQ(keys.at(QStringLiteral("fold")), QStringLiteral("F1"));
    EXPECT_EQ(keys.at(QStringLiteral("check")), QStringLiteral("Ctrl+K"));
    EXPECT_EQ(keys.at(QStringLiteral("allin")), QString());
    EXPECT_TRUE(Stored(QStringLiteral("Hotkeys")).contains(QStringLiteral("fold=F1")))
        << "saved in the store";
    // The views get the new keys.
    EXPECT_TRUE(module->GetOptionsXML(nullptr).contains(QStringLiteral("fold=F1;check=Ctrl+K")));

    // RestoreDefaults resets the editors, so fold reads F again.
    hotkeys->RestoreDefaults();
    EXPECT_EQ(hotkeys->Editor(QStringLiteral("fold"))->keySequence().toString(), QStringLiteral("F"));
}

TEST_F(OptionsPagesTest, TablePageKeepsItsChoicesAndRefusesAPresetItCannotRead)
{
    // A preset that cannot be read fails Apply and brings up the Tables page, row 0.
    tables->Preset2->setText(QStringLiteral("lots"));
    EXPECT_FALSE(form->Apply());
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(form->PageList()->currentRow(), 0);
    tables->Preset2->setText(QStringLiteral("60%"));
    tables->Layout->setCurrentIndex(tables->Layout->findData(QStringLiteral("cascade")));
    tables->Alert->setCurrentIndex(tables->Alert->findData(QStringLiteral("outline")));
    tables->ConfirmAllIn->setChecked(false);
    ASSERT_TRUE(form->Apply());
    const TDataList &settings = SessionModule->Settings();
    EXPECT_EQ(cr::TablePreferences::Value(settings, cr::TablePreferences::BetPreset2), QStringLiteral("60%"));
    EXPECT_EQ(cr::TablePreferences::Value(settings, cr::TablePreferences::ActionAlert),
              QStringLiteral("outline"));
    // A cleared check box is stored as "0".
    EXPECT_EQ(cr::TablePreferences::Value(settings, cr::TablePreferences::ConfirmAllIn), QStringLiteral("0"));
    // Opened again, the window shows what was kept.
    TOptionsForm again;
    auto *page = dynamic_cast<cr::TableOptionsPage *>(again.Page(QStringLiteral("Tables")));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Layout->currentData().toString(), QStringLiteral("cascade"));
    EXPECT_EQ(page->Preset2->text(), QStringLiteral("60%"));
    EXPECT_FALSE(page->ConfirmAllIn->isChecked());
}

} // namespace

// Every switch the tables read has its box on the Tables page, named after its setting: on by
// default, kept when turned off, shown so when the window opens again, and handed to the views
// when the view reads it.
TEST_F(OptionsPagesTest, EveryTableSwitchHasItsBoxAndIsKept)
{
    // Each box is found by an object name equal to its setting's name.
    struct Switch {
        const char *Setting;
        bool ForTheView; // in the views' "options" message
    };
    const Switch switches[] = {
        {"WaitForBigBlind", true}, {"AutoPostBlinds", true}, {"TimeBankSound", true},
        {"ConfirmAllIn", true},    {"ShowKeyLabels", true},  {"ShowHandName", true},
        {"EnableSounds", true},    {"TableAlerts", false},   {"HudEnabled", false},
    };
    for (const Switch &s : switches) {
        SCOPED_TRACE(s.Setting);
        auto *box = form->findChild<QCheckBox *>(QLatin1String(s.Setting));
        ASSERT_NE(box, nullptr) << "no box on the Options window";
        EXPECT_TRUE(box->isChecked()) << "on by default";
        box->setChecked(false);
    }
    ASSERT_TRUE(form->Apply());
    // Taken after Apply, so it must already hold the switches just turned off.
    const QString options = module->GetOptionsXML(nullptr);
    TOptionsForm again;
    for (const Switch &s : switches) {
        SCOPED_TRACE(s.Setting);
        EXPECT_EQ(Stored(QLatin1String(s.Setting)), QStringLiteral("0"));
        auto *box = again.findChild<QCheckBox *>(QLatin1String(s.Setting));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
        // Only switches marked for the view must appear in the options text, each as
        // name="Setting" value="0".
        if (s.ForTheView) {
            EXPECT_TRUE(
                options.contains(QStringLiteral("name=\"%1\" value=\"0\"").arg(QLatin1String(s.Setting))))
                << options.toStdString();
        }
    }
    // The layout of this screen and what a waiting table does are chosen there as well.
    EXPECT_NE(again.findChild<QComboBox *>(QStringLiteral("TableLayout")), nullptr);
    // Both choices are found on the window through their object names.
    EXPECT_NE(again.findChild<QComboBox *>(QStringLiteral("ActionAlert")), nullptr);
}
