/*
 * Converts TCurrency to and from double and text, working on the raw count of ten-thousandths.
 * ToText prints the shortest exact decimal. FromText is strict: it takes an optional sign, then
 * ASCII digits around at most one point, and rounds anything past the fourth decimal half to even.
 */
#include "core/TCurrency.h"

#include <cmath>
#include <limits>

TCurrency TCurrency::FromDouble(double value)
{
    return TCurrency(static_cast<std::int64_t>(std::llround(value * Scale)));
}

QString TCurrency::ToText() const
{
    // Work on the unsigned magnitude so the smallest raw value formats as well.
    const bool negative = FRaw < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(FRaw + 1)) + 1 : static_cast<std::uint64_t>(FRaw);
    QString text = QString::number(magnitude / Scale);
    std::uint64_t fraction = magnitude % Scale;
    if (fraction != 0) {
        QString digits = QString::number(fraction).rightJustified(4, QLatin1Char('0'));
        // Raw -2500 gives "2500", trimmed to "25", so the text is "-0.25"; raw 50 gives "0050",
        // then "0.005".
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return negative ? QLatin1Char('-') + text : text;
}

bool TCurrency::FromText(const QString &text, TCurrency &out)
{
    const QString t = text.trimmed();
    int i = 0;
    const int n = t.size();
    bool negative = false;
    if (i < n && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
        negative = t[i++] == QLatin1Char('-');
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / Scale;
    std::int64_t whole = 0;
    int digits = 0;
    // isDigit alone accepts digits from other scripts, and the check below 128 narrows it to 0-9.
    // digits counts both parts, so ".5" is read but "." is not.
    for (; i < n && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
        whole = whole * 10 + (t[i].unicode() - '0');
        if (whole > limit)
            return false;
    }
    std::int64_t fraction = 0;
    int places = 0;
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        int roundDigit = -1;
        bool stickyNonZero = false;
        for (; i < n && t[i].isDigit() && t[i].unicode() < 128; ++i, ++digits) {
            const int d = t[i].unicode() - '0';
            if (places < 4) {
                fraction = fraction * 10 + d;
                ++places;
            } else if (roundDigit < 0) {
                roundDigit = d;
            } else if (d != 0) {
                stickyNonZero = true;
            }
        }
        // A short fraction is scaled up to four places: "1.5" gives 5, then 5000.
        while (places < 4) {
            fraction *= 10;
            ++places;
        }
        // Half to even on the first dropped digit, as currency reading does.
        if (roundDigit > 5 || (roundDigit == 5 && (stickyNonZero || (fraction & 1))))
            ++fraction;
    }
    // Leftover text, as in "1.5x", fails here, and so does text with no digit at all, as in "-".
    if (i != n || digits == 0)
        return false;
    const std::int64_t raw = whole * Scale + fraction;
    out = TCurrency(negative ? -raw : raw);
    return true;
}
