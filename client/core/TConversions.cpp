/*
 * Implements the global money and date converter. Str2Cur reads loose money text into a TCurrency
 * through two small parsers that turn anything unreadable into 0. Cur2Str formats an amount with a
 * sign taken from the currency table. LoadCurrencies refills that table, a TDataList keyed by
 * currency id, from a reply that RunCommand routes to it, and it signals OnSyncStep on every
 * reply.
 */
#include "core/TConversions.h"

#include "core/ChildCommands.h"
#include "core/ResultText.h"
#include "core/TLogger.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

TConversions Conversions;

namespace {

// A whole decimal number with an optional leading "-"; 0 for anything else,
// including an empty text, a lone "-" and values beyond 64 bits.
std::int64_t ReadInteger(const QString &text)
{
    // Qt's base-10 reading fails on a stray "-" left in by Str2Cur, so "1-2" gives 0.
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    return ok ? value : 0;
}

// The fraction digits read as ten-thousandths; 0 when they are not all digits.
std::int64_t ReadFraction(const QString &digits)
{
    // The fraction arrives already cut to four characters, so a second "." or a "-" can reach
    // this: "1.2.3" arrives as "2.30" and reads as 0.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
    }
    return digits.toLongLong();
}

} // namespace

TConversions::TConversions() = default;

TCurrency TConversions::Str2Cur(const QString &Text)
{
    if (Text.isEmpty())
        return TCurrency();
    QString kept;
    kept.reserve(Text.size());
    for (const QChar c : Text) {
        const QChar ch = c == QLatin1Char(',') ? QLatin1Char('.') : c;
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('.') ||
            ch == QLatin1Char('-'))
            kept += ch;
    }
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    const qsizetype dot = kept.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        whole = ReadInteger(kept.left(dot));
        // Padding with four zeros and then keeping four characters turns "5" into "5000" and cuts
        // "34567" to "3456", so the fraction always counts ten-thousandths.
        fraction = ReadFraction((kept.mid(dot + 1) + QStringLiteral("0000")).left(4));
    } else {
        whole = ReadInteger(kept);
    }
    // One below the largest whole part that fits, so whole times Scale plus a fraction under Scale
    // stays within 64 bits.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / TCurrency::Scale - 1;
    if (whole > limit || whole < -limit) {
        Logger.Log(QStringLiteral("Conversions.Str2Cur failed"), 1);
        return TCurrency();
    }
    const std::int64_t raw = whole * TCurrency::Scale;
    // The sign comes from the text and not from whole, because "-0.5" has a whole part of 0: raw 0
    // minus 5000 gives -0.5.
    return TCurrency::FromRaw(kept.startsWith(QLatin1Char('-')) ? raw - fraction : raw + fraction);
}

QString TConversions::Cur2Str(int CurrencyID, int Decimals, TCurrency Value) const
{
    try {
        const int places = std::max(Decimals, 1);
        const std::int64_t raw = Value.Raw();
        // Negating raw + 1 and then adding 1 back gives the magnitude even for the smallest 64-bit
        // value, whose plain negation overflows.
        const std::uint64_t magnitude =
            raw < 0 ? static_cast<std::uint64_t>(-(raw + 1)) + 1 : static_cast<std::uint64_t>(raw);
        QString whole;
        QString fraction;
        if (places >= 4) {
            whole = QString::number(magnitude / TCurrency::Scale);
            fraction = QString::number(magnitude % TCurrency::Scale).rightJustified(4, QLatin1Char('0'));
            fraction += QString(places - 4, QLatin1Char('0'));
        } else {
            // Units of the last kept decimal, rounded half up on the next digit.
            std::uint64_t divisor = 1;
            for (int i = places; i < 4; ++i)
                divisor *= 10;
            std::uint64_t units = magnitude / divisor;
            // The first dropped digit decides, and a carry can reach the whole part. Raw 15050 at
            // 2 places gives units 150 and next digit 5, so 151 and "1.51". Raw 19950 at 1 place
            // gives 20 and "2.0".
            if ((magnitude / (divisor / 10)) % 10 >= 5)
                ++units;
            std::uint64_t scale = 1;
            for (int i = 0; i < places; ++i)
                scale *= 10;
            whole = QString::number(units / scale);
            fraction = QString::number(units % scale).rightJustified(places, QLatin1Char('0'));
        }
        QString sign;
        if (const TDataList *currency = FCurrencies.FindChild(CurrencyID))
            sign = currency->GetString(QStringLiteral("sign"));
        const QString text = sign + whole + QLatin1Char('.') + fraction;
        return raw < 0 ? QLatin1Char('-') + text : text;
    } catch (const std::exception &) {
        Logger.Log(QStringLiteral("Conversions.Cur2Str failed"), 1);
        return QString();
    }
}

QString TConversions::DateToRequestText(TDateTime Date)
{
    return cr::DateTimeToQt(Date).date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString TConversions::DateToDisplayText(TDateTime Date)
{
    return cr::DateTimeToQt(Date).date().toString(QStringLiteral("MM/dd/yyyy"));
}

void TConversions::RunCommand(const pugi::xml_node &Node)
{
    using Handler = void (TConversions::*)(const pugi::xml_node &);
    static constexpr std::array<std::pair<std::string_view, Handler>, 1> Commands{{
        {"apgetcurrencies", &TConversions::LoadCurrencies},
    }};
    cr::RunChildCommands(*this, Node, Commands, "Conversions", cr::NameMatch::Exact);
}

void TConversions::LoadCurrencies(const pugi::xml_node &Node)
{
    // The reply counts as a synchronisation step whether or not it is accepted.
    struct SyncStepOnExit {
        TConversions *Owner;
        ~SyncStepOnExit() { Owner->OnSyncStep(); }
    } step{this};

    // A reply whose result is not 0, or that has no result, leaves the table as it was; the guard
    // above still reports the step.
    if (cr::ReplyResultCode(Node) != 0)
        return;
    // Read every identifier first, so a broken entry keeps the old table whole.
    std::vector<std::pair<std::int32_t, pugi::xml_node>> entries;
    for (pugi::xml_node child = Node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        std::int32_t id = 0;
        // This throw leaves before SetChildCount, so the old table stays whole, and the guard's
        // destructor still runs while unwinding.
        if (!cr::Variant(QString::fromUtf8(child.attribute("id").value())).ToInteger(id))
            throw cr::ConversionError("currency without a numeric id");
        entries.emplace_back(id, child);
    }
    // SetChildCount frees the old currencies first. Each slot is then filled at its reply position
    // with its own id, and only the entry's attributes are loaded, not its nested elements.
    FCurrencies.SetChildCount(static_cast<int>(entries.size()));
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        FCurrencies.CreateChildAt(entries[i].first, i)->LoadFromXMLNode(entries[i].second, false);
}
