/*
 * Implements the conversions of the tagged value: each one visits the stored alternative with a
 * set of lambdas, one per kind. The empty value converts to zero, to a zero amount, to date-time 0
 * and to empty text, while null gives empty text and refuses every numeric conversion. Amounts and
 * date-times reach a 32-bit integer through two helpers that round half to even and refuse results
 * outside the int32 range, writing the output only on success.
 */
#include "core/Variant.h"

#include <cmath>
#include <limits>

namespace cr {

namespace {

// Merges several lambdas into one callable for std::visit, so each Storage alternative is handled
// by the lambda taking its type; an alternative with no matching lambda does not compile.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Deduction guide that lets Overloaded{...} be written without naming the lambda types.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Rounds half to even into a 32-bit integer, as variant conversions of amounts do.
bool RoundToInt32(double value, std::int32_t &out)
{
    // NaN and infinities have no integer value; returning false leaves out untouched.
    if (!std::isfinite(value))
        return false;
    // Under the default rounding mode nearbyint rounds ties to even: 2.5 gives 2, 3.5 gives 4,
    // -2.5 gives -2.
    const double rounded = std::nearbyint(value);
    // The range test runs on the rounded value: 2147483647.4 rounds to 2147483647 and passes,
    // while 2147483647.5 rounds to 2147483648 and fails.
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(rounded);
    return true;
}

bool CurrencyToInt32(TCurrency value, std::int32_t &out)
{
    // Integer division truncates toward zero, so whole and rest share the raw value's sign; with
    // an even Scale, 3.5 gives whole 3 and rest exactly half, and since 3 is odd it becomes 4,
    // while 2.5 stays 2 and -3.5 becomes -4.
    std::int64_t whole = value.Raw() / TCurrency::Scale;
    const std::int64_t rest = value.Raw() % TCurrency::Scale;
    const std::int64_t half = TCurrency::Scale / 2;
    if (rest > half || (rest == half && (whole & 1)))
        ++whole;
    else if (rest < -half || (rest == -half && (whole & 1)))
        --whole;
    // Checked after rounding, because rounding can push a value just inside the limit over it.
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(whole);
    return true;
}

} // namespace

Variant Variant::Null()
{
    // The private Storage constructor is used because NullTag has no public constructor of its
    // own.
    return Variant(Storage(NullTag{}));
}

Variant Variant::FromByte(std::uint8_t value)
{
    return Variant(Storage(value));
}

Variant Variant::FromDateTime(TDateTime value)
{
    return Variant(Storage(DateTag{value}));
}

Variant::Kind Variant::GetKind() const
{
    // The Kind enumerators must stay in the same order as the Storage alternatives (monostate,
    // NullTag, uint8, int32, TCurrency, DateTag, QString); reordering either one breaks every kind
    // test.
    return static_cast<Kind>(FValue.index());
}

QString Variant::ToString() const
{
    // Amounts use TCurrency::ToText and date-times DateTimeToText; empty and null both give the
    // empty text.
    return std::visit(
        Overloaded{[](std::monostate) { return QString(); }, [](NullTag) { return QString(); },
                   [](std::uint8_t v) { return QString::number(v); },
                   [](std::int32_t v) { return QString::number(v); }, [](TCurrency v) { return v.ToText(); },
                   [](DateTag v) { return DateTimeToText(v.Value); }, [](const QString &v) { return v; }},
        FValue);
}

bool Variant::ToInteger(std::int32_t &out) const
{
    return std::visit(Overloaded{[&](std::monostate) {
                                     out = 0;
                                     return true;
                                 },
                                 [](NullTag) { return false; },
                                 [&](std::uint8_t v) {
                                     out = v;
                                     return true;
                                 },
                                 [&](std::int32_t v) {
                                     out = v;
                                     return true;
                                 },
                                 [&](TCurrency v) { return CurrencyToInt32(v, out); },
                                 [&](DateTag v) { return RoundToInt32(v.Value, out); },
                                 [&](const QString &v) {
                                     bool ok = false;
                                     // Text is trimmed first, so " 42 " reads as 42; text that is
                                     // not a whole base-10 number falls through to the amount
                                     // reading.
                                     const int value = v.trimmed().toInt(&ok, 10);
                                     if (ok) {
                                         out = value;
                                         return true;
                                     }
                                     // A decimal text converts by rounding, like an amount.
                                     TCurrency amount;
                                     // "12.5" fails toInt, reads as the amount 12.5 and rounds to
                                     // 12, while "13.5" rounds to 14; text that reads as neither
                                     // fails.
                                     return TCurrency::FromText(v, amount) && CurrencyToInt32(amount, out);
                                 }},
                      FValue);
}

bool Variant::ToCurrency(TCurrency &out) const
{
    return std::visit(Overloaded{[&](std::monostate) {
                                     // The empty value converts to a zero amount and succeeds.
                                     out = TCurrency();
                                     return true;
                                 },
                                 [](NullTag) { return false; },
                                 [&](std::uint8_t v) {
                                     out = TCurrency::FromInteger(v);
                                     return true;
                                 },
                                 [&](std::int32_t v) {
                                     out = TCurrency::FromInteger(v);
                                     return true;
                                 },
                                 [&](TCurrency v) {
                                     out = v;
                                     return true;
                                 },
                                 [&](DateTag v) {
                                     // Date-times that are not finite or whose magnitude exceeds
                                     // 9e14 are refused, so FromDouble is only handed values
                                     // inside that bound.
                                     if (!std::isfinite(v.Value) || std::fabs(v.Value) > 9e14)
                                         return false;
                                     out = TCurrency::FromDouble(v.Value);
                                     return true;
                                 },
                                 [&](const QString &v) { return TCurrency::FromText(v, out); }},
                      FValue);
}

bool Variant::ToDateTime(TDateTime &out) const
{
    return std::visit(Overloaded{[&](std::monostate) {
                                     // The empty value converts to date-time 0.
                                     out = 0;
                                     return true;
                                 },
                                 [](NullTag) { return false; },
                                 [&](std::uint8_t v) {
                                     out = v;
                                     return true;
                                 },
                                 [&](std::int32_t v) {
                                     out = v;
                                     return true;
                                 },
                                 [&](TCurrency v) {
                                     // An amount becomes a date-time through its double value.
                                     out = v.ToDouble();
                                     return true;
                                 },
                                 [&](DateTag v) {
                                     out = v.Value;
                                     return true;
                                 },
                                 [&](const QString &v) { return ParseDateTime(v, out); }},
                      FValue);
}

} // namespace cr
