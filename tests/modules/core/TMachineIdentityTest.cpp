/*
 * Tests how TMachineIdentity joins adapter addresses and what it reports about this machine.
 * JoinAdapterAddresses is checked against fixed lists. GetAdapterAddresses and GetLocalHostAndIP
 * are checked only for the shape of whatever the local machine returns.
 */
#include "core/TMachineIdentity.h"

#include <gtest/gtest.h>

namespace {

struct JoinCase {
    const char *name;
    QStringList addresses;
    QString expected;
};

class JoinAdapterAddresses : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinAdapterAddresses, ListsAtMostFourAddresses)
{
    EXPECT_EQ(TMachineIdentity::JoinAdapterAddresses(GetParam().addresses), GetParam().expected);
}

// A colon-separated upper-case form and a dash-separated lower-case form, both expected as 12
// upper-case hex digits.
const QString A = "00:1A:2B:3C:4D:5E";
const QString B = "aa-bb-cc-dd-ee-ff";

// No adapters give one run of zeros, a fifth address is dropped, and an unreadable one becomes
// zeros; the parts are joined with '|'.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinAdapterAddresses,
    ::testing::Values(JoinCase{"NoAdapters", {}, "000000000000"},
                      JoinCase{"TwoAdapters", {A, B}, "001A2B3C4D5E|AABBCCDDEEFF"},
                      JoinCase{"FiveAdaptersKeepFour",
                               {A, B, A, B, A},
                               "001A2B3C4D5E|AABBCCDDEEFF|001A2B3C4D5E|AABBCCDDEEFF"},
                      JoinCase{"UnreadableAdapterIsZeros", {A, "garbage"}, "001A2B3C4D5E|000000000000"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TMachineIdentity, LocalAdaptersAreWellFormed)
{
    const QString list = TMachineIdentity::GetAdapterAddresses();
    const QStringList parts = list.split('|');
    // At least one part is expected, since an empty adapter list still yields zeros.
    ASSERT_GE(parts.size(), 1);
    ASSERT_LE(parts.size(), 4);
    for (const QString &part : parts) {
        EXPECT_EQ(part.size(), 12) << part.toStdString();
        EXPECT_EQ(part, part.toUpper());
    }
}

TEST(TMachineIdentity, HostNameIsKnown)
{
    QString host, ip;
    TMachineIdentity::GetLocalHostAndIP(host, ip);
    EXPECT_FALSE(host.isEmpty());
    // An empty IP is accepted; a non-empty one must have three dots, as in IPv4 dotted form.
    if (!ip.isEmpty()) {
        EXPECT_EQ(ip.count('.'), 3);
    }
}

} // namespace
