// The check that keeps an unsigned or altered client update from being started.
#include "SessionTestSupport.h"

#include "files/UpdateSignature.h"

#include <QFile>

namespace {

QByteArray ReadFixture(const char *Name)
{
    QFile file(sessiontest::DataFile(Name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
    return file.readAll();
}

// The demo server's update-signing key, as the client's default setting holds it.
const QString DemoKey = QStringLiteral("PT9rAWFAqep7YfP+/2fbwultiim/HvvcJ2kbe0K1v78=");
// The public half of tests/data/session/other-signing.key.pem.
const QString OtherKey = QStringLiteral("szkJuJX7YJb1xJr9VWMYsRVI6woai0Tmh20T67nJXDw=");

TEST(UpdateSignature, AcceptsOnlyTheSignedBytesUnderTheTrustedKey)
{
    const QByteArray update = ReadFixture("update.sh");
    const QString signature = QString::fromLatin1(ReadFixture("update.sh.sig")).trimmed();
    QByteArray altered = update;
    altered[altered.size() - 2] = 'X';
    const QString truncatedSignature = signature.left(40);

    struct Case {
        const char *label;
        QByteArray data;
        QString signature;
        QString key;
        bool valid;
    } cases[] = {
        {"signed file, trusted key", update, signature, DemoKey, true},
        {"one byte changed", altered, signature, DemoKey, false},
        {"file signed by another key", update, signature, OtherKey, false},
        {"no key configured", update, signature, QString(), false},
        {"signature not Base64", update, QStringLiteral("%%%%"), DemoKey, false},
        {"signature too short", update, truncatedSignature, DemoKey, false},
        {"key of the wrong length", update, signature, QStringLiteral("c2hvcnQ="), false},
        {"empty signature", update, QString(), DemoKey, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(cr::UpdateSignature::Verify(c.data, c.signature, c.key), c.valid);
    }
}

// The client trusts out of the box the key the demo server signs with.
using sessiontest::SessionTest;

TEST_F(SessionTest, DefaultUpdateKeyIsTheDemoServersKey)
{
    QFile published(QStringLiteral(CR_SOURCE_DIR "/server/keys/update-signing.pub.b64"));
    ASSERT_TRUE(published.open(QIODevice::ReadOnly));
    EXPECT_EQ(Settings().GetString(QStringLiteral("updatepublickey")),
              QString::fromLatin1(published.readAll()).trimmed());
}

} // namespace
