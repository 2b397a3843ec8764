/*
 * Stateless helpers for the cashier windows: texts for logged time, money and points, and checks
 * of cash-out, deposit and transfer input against the limits declared with them. The cash-out and
 * deposit checks write the parsed amount even when they refuse it. The transfer check leaves
 * Amount at 0 unless every check passes.
 */
#include "cashier/CashierRules.h"

#include "core/TConversions.h"
#include "core/TLogger.h"

namespace cr {

QString CashierRules::TotalLoggedText(long long Seconds)
{
    long long s = Seconds;
    long long m = 0;
    long long h = 0;
    long long d = 0;
    // The comparisons are strict, so 60 s stays "60 sec." while 61 s becomes "1 min. 1 sec.".
    // Likewise 3600 s gives m = 60, which is not above 60, so it reads "60 min. 0 sec.".
    if (s > 60) {
        m = s / 60;
        s %= 60;
    }
    if (m > 60) {
        h = m / 60;
        m %= 60;
    }
    if (h > 24) {
        d = h / 24;
        h %= 24;
    }
    QString text = QStringLiteral("%1 sec.").arg(s);
    // Lower units appear whenever a higher one is nonzero. For example, 90000 s gives s = 0 and m
    // = 1500, then h = 25 and m = 0, then d = 1 and h = 1, producing "1 d. 1 h. 0 min. 0 sec.".
    if (m > 0 || h > 0 || d > 0)
        text.prepend(QStringLiteral("%1 min. ").arg(m));
    if (h > 0 || d > 0)
        text.prepend(QStringLiteral("%1 h. ").arg(h));
    if (d > 0)
        text.prepend(QStringLiteral("%1 d. ").arg(d));
    return text;
}

QString CashierRules::FormatMoney(int CurrencyTypeID, TCurrency Value)
{
    return Conversions.Cur2Str(CurrencyTypeID, 2, Value);
}

QString CashierRules::PointsText(TCurrency Balance, TCurrency Reserved)
{
    // Integer division drops any fractional part of the sum.
    return QString::number((Balance + Reserved).Raw() / TCurrency::Scale);
}

CashierRules::CashOutStart CashierRules::StartCashOut(TCurrency Available)
{
    // Below the minimum, the amount field is shown disabled, with zeros in both texts.
    if (Available < MinCashOut)
        return {QStringLiteral("0.00"), QStringLiteral("0.00"), false};
    // The edit takes digits and a point only, so it gets the plain amount without the sign.
    const TCurrency offered = Available > DefaultCashOut ? DefaultCashOut : Available;
    // Cents truncated, so the offered amount never exceeds what is there.
    const long long cents = offered.Raw() / 100;
    // Traced example: a raw offered amount of 123456 gives 1234 cents, which formats as "12.34".
    // The remainder is padded to two digits, so 1205 cents gives "12.05".
    const QString plain = QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
    return {FormatMoney(2, Available), plain, true};
}

bool CashierRules::AcceptCashOut(const QString &Text, TCurrency Available, TCurrency &Amount)
{
    // Unreadable text becomes a zero amount, which is below MinCashOut and so refused.
    if (!TCurrency::FromText(Text.trimmed(), Amount))
        Amount = TCurrency();
    return Amount >= MinCashOut && Amount <= Available;
}

bool CashierRules::AcceptDeposit(const QString &Text, int &Amount)
{
    bool ok = false;
    // toInt refuses text such as "20.50" or "$20", so these become 0 and fail the minimum.
    Amount = Text.trimmed().toInt(&ok);
    if (!ok)
        Amount = 0;
    return Amount >= MinDeposit && Amount <= MaxDeposit;
}

QString CashierRules::CheckTransfer(const QString &AmountText, const QString &PlayerName, int &Amount)
{
    Amount = 0;
    // The order decides which message is shown. Points and commas come first, then letters, then
    // an empty field, then other unparseable text, then non-positive values, and the player name
    // only last. For example, "-5" parses but is refused as no amount, "5$" fails toInt and is
    // logged, and a valid amount with no name gives NoPlayerText.
    if (AmountText.contains(QLatin1Char(',')) || AmountText.contains(QLatin1Char('.')))
        return QString::fromLatin1(NotIntegerText);
    for (const QChar c : AmountText) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return QString::fromLatin1(NotIntegerText);
    }
    if (AmountText.isEmpty())
        return QString::fromLatin1(NoTransferAmountText);
    bool ok = false;
    const int value = AmountText.toInt(&ok);
    if (!ok) {
        // A sign or symbol inside the number: refused like any other non-integer.
        Logger.Log(QStringLiteral("TransferFundsForm.OkButtonClick failed: amount is not a whole number"), 1);
        return QString::fromLatin1(NotIntegerText);
    }
    if (value <= 0)
        return QString::fromLatin1(NoTransferAmountText);
    if (PlayerName.isEmpty())
        return QString::fromLatin1(NoPlayerText);
    Amount = value;
    return QString();
}

} // namespace cr
