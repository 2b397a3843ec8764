#pragma once

#include "core/DateTime.h"
#include "core/TCurrency.h"
#include "core/TDataList.h"
#include "core/TEventSlot.h"

#include <QString>
#include <pugixml.hpp>

// Money and date texts, and the table of currencies the server sends during
// synchronisation (replies to the object "conversions").
class TConversions {
public:
    TConversions();

    // Reads money text leniently: "," counts as the decimal point, every character but
    // digits, "." and "-" is dropped, at most four decimals are kept (not rounded);
    // unreadable parts count as 0. "$1,234" gives 1.234; "12.34567" gives 12.3456.
    static TCurrency Str2Cur(const QString &Text);
    // The currency's "sign", the amount rounded half up to Decimals places (at least 1)
    // and "-" in front of everything for negative amounts: "-$1.50".
    QString Cur2Str(int CurrencyID, int Decimals, TCurrency Value) const;
    // "yyyy-mm-dd", as requests carry dates.
    static QString DateToRequestText(TDateTime Date);
    // "mm/dd/yyyy", as windows show dates.
    static QString DateToDisplayText(TDateTime Date);

    // Handler of the routed object "conversions".
    void RunCommand(const pugi::xml_node &Node);

    const TDataList &Currencies() const { return FCurrencies; }
    TDataList &Currencies() { return FCurrencies; }

    // Called for every currency reply, accepted or not: it is one synchronisation step.
    TEventSlot<> OnSyncStep;

private:
    void LoadCurrencies(const pugi::xml_node &Node);

    TDataList FCurrencies;
};

// The one conversions object; exists before every module.
extern TConversions Conversions;
