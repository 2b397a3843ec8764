#pragma once

#include "core/TCurrency.h"

#include <QString>

namespace cr {

// The texts and input rules the cashier windows share, kept apart from the widgets so
// they can be checked on their own.
class CashierRules {
public:
    // Cash-out limits and the amount offered by default.
    static constexpr TCurrency MinCashOut = TCurrency::FromRaw(1000); // 0.10
    static constexpr TCurrency DefaultCashOut = TCurrency::FromInteger(50);
    // Deposit limits in whole dollars.
    static constexpr int MinDeposit = 20;
    static constexpr int MaxDeposit = 600;

    static constexpr const char *DepositAmountWarning = "Please fill in the amount\r\n(min $20, max $600).";
    static constexpr const char *CashOutAmountWarning =
        "Please fill in the amount\r\n(min $0.10, max-your current balance).";
    static constexpr const char *NotIntegerText = "Please fill in integer value";
    static constexpr const char *NoTransferAmountText = "Please fill in transfer amount";
    static constexpr const char *NoPlayerText = "Please fill in Player ID";

    // "1 d. 1 h. 0 min. 0 sec.": a unit moves up only past 60 seconds, 60 minutes and
    // 24 hours, so 60 seconds stay "60 sec.".
    static QString TotalLoggedText(long long Seconds);
    // Cur2Str of the currency type with two decimals: "$12.50".
    static QString FormatMoney(int CurrencyTypeID, TCurrency Value);
    // Whole loyalty points held: balance plus reserved, truncated.
    static QString PointsText(TCurrency Balance, TCurrency Reserved);

    // The cash-out window's starting state for an available balance: the label text,
    // the amount text and whether the amount may be edited.
    struct CashOutStart {
        QString label;
        QString amount;
        bool enabled;
    };
    static CashOutStart StartCashOut(TCurrency Available);
    // The typed cash-out amount (0 when unreadable), or nothing when it is refused.
    static bool AcceptCashOut(const QString &Text, TCurrency Available, TCurrency &Amount);

    // The deposit amount in whole dollars; 0 when not a number. True within the limits.
    static bool AcceptDeposit(const QString &Text, int &Amount);

    // The transfer window's checks in their order; an empty result means Amount holds
    // the amount to send.
    static QString CheckTransfer(const QString &AmountText, const QString &PlayerName, int &Amount);
};

} // namespace cr
