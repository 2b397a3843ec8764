// The mailing address window: filling from the cashier's address and lists, the rules
// that keep the country and the state consistent, and the save checks.
#include "AccountWindowFixture.h"

#include "cashier/TCashierModule.h"
#include "cashier/forms/TChangeMailingAddressForm.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPixmap>

namespace {

// Three countries (the USA flagged) and three states (id 1 stands for "no US state").
const char *const DefaultLists =
    R"(<apgetcountries result="0"><c id="5" name="Norway"/><c id="7" name="USA" usa="1"/><c id="9" name="Chile"/>)"
    R"(</apgetcountries><apgetstates result="0"><s id="1" longname="-- none --"/><s id="10" longname="Alabama"/>)"
    R"(<s id="11" longname="Alaska"/></apgetstates>)";

// Fixture for the mailing address window: on top of the logged-in account fixture it owns a
// cashier module whose address-change request is recorded into sent instead of going out, and the
// form under test.
class MailingAddressTest : public AccountWindowTest {
protected:
    void SetUp() override
    {
        AccountWindowTest::SetUp();
        cashier = std::make_unique<TCashierModule>();
        TCashierModule::Requests r;
        // The hook joins the ten values with '|' in the order the form passes them, so a whole
        // save can be checked as one string; an empty field shows up as nothing between two bars.
        r.ChangeMailingAddress = [this](const QString &First, const QString &Last, const QString &A1,
                                        const QString &A2, const QString &City, const QString &Province,
                                        const QString &Zip, const QString &Phone, int State, int Country) {
            sent << QStringList{"aochangemailingaddress",
                                First,
                                Last,
                                A1,
                                A2,
                                City,
                                Province,
                                Zip,
                                Phone,
                                QString::number(State),
                                QString::number(Country)}
                        .join(QLatin1Char('|'));
            return true;
        };
        cashier->SetRequests(r);
        form = std::make_unique<TChangeMailingAddressForm>();
    }

    // Destroys the form, then the cashier module, then the base fixture's state: the reverse of
    // the order SetUp built them in.
    void TearDown() override
    {
        form.reset();
        cashier.reset();
        AccountWindowTest::TearDown();
    }

    // Feeds one cashier command document: the given list replies, or DefaultLists when Commands is
    // null, with the address reply after them inside the same object element. A parse failure
    // fails the test and returns from this helper only, so the command is never run.
    void Cashier(const char *Commands, const char *Address)
    {
        pugi::xml_document doc;
        const std::string text = std::string("<object name=\"cashier\">") +
                                 (Commands ? Commands : DefaultLists) + Address + "</object>";
        ASSERT_TRUE(doc.load_string(text.c_str()));
        cashier->RunCommand(doc.child("object"));
    }

    // Both read the shown text of the combos, so the checks go by entry names rather than ids.
    QString Country() const { return form->CountryComboBox->currentText(); }
    QString State() const { return form->StateComboBox->currentText(); }

    std::unique_ptr<TCashierModule> cashier;
    std::unique_ptr<TChangeMailingAddressForm> form;
};

TEST_F(MailingAddressTest, UnknownCountryShowsTheUSAAndListsFollowEachOther)
{
    LogIn();
    Reply(R"(<uogetprofile result="0" firstname="Ann" lastname="Lee"/>)");
    // Country id 99 is not in the list, and the test expects the entry flagged usa="1"; state id 1
    // is the "none" entry, which is why the province stays enabled and keeps its text.
    Cashier(nullptr,
            R"(<aogetmailingaddress result="0" countryid="99" stateid="1" city="Oslo" province="Viken"/>)");
    form->ShowMailingAddress();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(Country(), QStringLiteral("USA"));
    EXPECT_EQ(State(), QStringLiteral("-- none --"));
    EXPECT_EQ(form->FirstNameEdit->text(), QStringLiteral("Ann")); // from the profile
    EXPECT_TRUE(form->ProvinceEdit->isEnabled());
    EXPECT_EQ(form->ProvinceEdit->text(), QStringLiteral("Viken"));

    // Choosing a US state while the country is not the USA brings the USA back, and
    // another country moves the state to the "none" entry and opens the province.
    form->CountryComboBox->setCurrentIndex(0); // Norway; state already "none"
    EXPECT_EQ(State(), QStringLiteral("-- none --"));
    // Index 2 in the states list is Alaska: the order is none, Alabama, Alaska.
    form->StateComboBox->setCurrentIndex(2); // Alaska
    EXPECT_EQ(Country(), QStringLiteral("USA"));
    // Picking a real state disables the province and empties it, so a province typed earlier is
    // lost.
    EXPECT_FALSE(form->ProvinceEdit->isEnabled());
    EXPECT_TRUE(form->ProvinceEdit->text().isEmpty());
    form->CountryComboBox->setCurrentIndex(2); // Chile
    EXPECT_EQ(State(), QStringLiteral("-- none --"));
    EXPECT_TRUE(form->ProvinceEdit->isEnabled());
    // Back to the USA with "none": the state after it.
    form->CountryComboBox->setCurrentIndex(1);
    EXPECT_EQ(State(), QStringLiteral("Alabama"));

    // The designed size of the window; a layout change fails here first.
    EXPECT_EQ(form->size(), QSize(283, 345));
    const QString dir = qEnvironmentVariable("CR_SCREENSHOT_DIR");
    // The picture is written only when CR_SCREENSHOT_DIR is set and not empty; mkpath creates any
    // missing folders first.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(form->grab().toImage().save(dir + QStringLiteral("/account-mailing-address.png")));
    }
}

TEST_F(MailingAddressTest, NoUSAEntryMeansTheFirstCountry)
{
    // Only countries are given, with no usa flag and no states list, so for the unknown id 42 the
    // test expects the first entry.
    Cashier(
        R"(<apgetcountries result="0"><c id="5" name="Norway"/><c id="9" name="Chile"/></apgetcountries>)",
        R"(<aogetmailingaddress result="0" countryid="42"/>)");
    form->ShowMailingAddress();
    EXPECT_EQ(Country(), QStringLiteral("Norway"));
}

TEST_F(MailingAddressTest, SaveChecksInOrderAndAcceptsTheSecondLineAlone)
{
    LogIn();
    Cashier(nullptr, R"(<aogetmailingaddress result="0" countryid="7" stateid="10"/>)");
    form->ShowMailingAddress();
    // Each step clicks Save with that field still empty, expects its message, then fills it; so
    // the checks run in this order, and each field is checked only once all fields before it are
    // filled.
    const struct {
        QLineEdit *edit;
        const char *text;
        const char *message;
    } steps[] = {{form->FirstNameEdit, "Ann", "Please fill in your Name."},
                 {form->LastNameEdit, "Lee", "Please fill in your Name."},
                 {form->Address2Edit, "Flat 2", "Please fill in your Address."},
                 {form->CityEdit, "Mobile", "Please fill in your City."},
                 {form->ZIPEdit, "36601", "Please fill in your ZIP or Postal Code."},
                 {form->PhoneEdit, "555", "Please fill in your Phone."}};
    // The first address line is never filled, yet after the last step the save goes through: the
    // second line alone satisfies the address check.
    for (const auto &step : steps) {
        SCOPED_TRACE(step.message);
        form->SaveButtonClick();
        EXPECT_EQ(LastShown(), QString::fromLatin1(step.message));
        step.edit->setText(QString::fromLatin1(step.text));
    }
    // Return in the phone field triggers the save as well.
    Type(form->PhoneEdit, Qt::Key_Return);
    // The empty slots are the first address line and the province; 10 and 7 are the ids of the
    // state and country selected when the address was loaded.
    EXPECT_EQ(sent.last(), QStringLiteral("aochangemailingaddress|Ann|Lee||Flat 2|Mobile||36601|555|10|7"));
    // Save stays disabled once the request has been sent.
    EXPECT_FALSE(form->SaveButton->isEnabled());
}

} // namespace
