#pragma once

#include "core/DateTime.h"
#include "core/TCurrency.h"

#include <QString>

#include <cstdint>
#include <variant>

namespace cr {

// The value of a data-tree item or attribute: empty, null, an 8-bit or 32-bit
// integer, a currency amount, a date-time or text. Conversions follow the usual
// variant rules: text converts to a number only when it reads as one; numbers,
// amounts and dates convert to text ("12", "12.5", "03/05/2007 14:30:00").
class Variant {
public:
    enum class Kind { Empty, Null, Byte, Integer, Currency, DateTime, String };

    Variant() = default;
    Variant(int value) : FValue(static_cast<std::int32_t>(value)) {}
    Variant(TCurrency value) : FValue(value) {}
    Variant(const QString &value) : FValue(value) {}
    Variant(const char *value) : FValue(QString::fromUtf8(value)) {}

    static Variant Null();
    static Variant FromByte(std::uint8_t value);
    static Variant FromDateTime(TDateTime value);

    Kind GetKind() const;
    bool IsEmpty() const { return GetKind() == Kind::Empty; }
    bool IsNull() const { return GetKind() == Kind::Null; }

    // Empty and null give the empty text.
    QString ToString() const;
    // False (and out unchanged) when the value does not convert.
    bool ToInteger(std::int32_t &out) const;
    bool ToCurrency(TCurrency &out) const;
    bool ToDateTime(TDateTime &out) const;

    bool operator==(const Variant &other) const { return FValue == other.FValue; }

private:
    struct NullTag {
        bool operator==(const NullTag &) const = default;
    };
    struct DateTag {
        TDateTime Value;
        bool operator==(const DateTag &) const = default;
    };

    using Storage =
        std::variant<std::monostate, NullTag, std::uint8_t, std::int32_t, TCurrency, DateTag, QString>;
    explicit Variant(Storage value) : FValue(std::move(value)) {}

    Storage FValue;
};

} // namespace cr
