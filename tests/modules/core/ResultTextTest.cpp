/*
 * Pins the texts ResultText gives for server result codes and how ReplyResultCode reads the result
 * attribute of a reply. Listed codes must map to exactly these strings. Any other code, zero and
 * negatives included, falls back to a support message carrying the number. A number with
 * surrounding blanks still parses, while letters, an empty value or a missing attribute give -1.
 */
#include "core/ResultText.h"

#include <gtest/gtest.h>

TEST(ResultText, KnownCodesKeepTheirExactTexts)
{
    // Several codes share one text, so every row is checked on its own and SCOPED_TRACE names the
    // code that failed.
    const struct {
        int code;
        const char *text;
    } rows[] = {
        {5002, "Create new account failed"},
        {5004, "Not enough money"},
        {5006, "No reserved money"},
        {5007, "No reserved money"},
        {5011, "Not enough money"},
        {5015, "Wrong response string from FirePay"},
        {5509, "The username you have chosen is already taken. Please choose another one"},
        {5518, "Not enough money"},
        {8009, "User already registerd"},
        {8011, "Not enogh money"},
        {8012, "Entrants for tournamnet < 2"},
        {8022, "Access denied. You are not allowed to register in this tournament."},
        {8027, "You are not allowed to rebuy."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(ResultText(row.code), QString::fromLatin1(row.text));
    }
}

TEST(ResultText, OtherCodesAskToContactSupport)
{
    for (const int code : {5005, -1, 0, 8028, 4999}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ResultText(code), QStringLiteral("Error #%1. Please contact customer support.").arg(code));
    }
    // Checks the whole string literally, so the minus sign of the code must appear inside the
    // message.
    EXPECT_EQ(ResultText(-1), "Error #-1. Please contact customer support.");
}

TEST(ReplyResultCode, ReadsTheResultAttribute)
{
    const struct {
        const char *xml;
        int code;
    } rows[] = {
        {R"(<r result="0"/>)", 0},    {R"(<r result="5004"/>)", 5004}, {R"(<r result=" 7 "/>)", 7},
        {R"(<r result="abc"/>)", -1}, {R"(<r result=""/>)", -1},       {R"(<r/>)", -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.xml);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(row.xml));
        EXPECT_EQ(cr::ReplyResultCode(doc.document_element()), row.code);
    }
}
