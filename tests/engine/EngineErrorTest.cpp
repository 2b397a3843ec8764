/*
 * Checks the texts players and tests read for engine errors: DecisionErrorText for a refused
 * decision, ErrorText for each code from 1 up to Last, and the stream operator used in test
 * failure messages. The per-code loop also requires each code to have a non-empty text that no
 * other code shares.
 */
#include "engine/EngineError.h"
#include "engine/ActionOptions.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

using namespace cr;

namespace {

// Upper bound of the loop in EveryErrorHasItsOwnText, which treats every integer from 1 to this
// value as a code; codes above it are not checked.
constexpr EngineError Last = EngineError::BadFixedLimitBets;

struct TextCase {
    const char *Name;
    EngineError Error;
    ActionType Decision;
    const char *Text; // the text a refused player reads
};

class EngineErrorTextTest : public testing::TestWithParam<TextCase> {};

} // namespace

TEST_P(EngineErrorTextTest, DecisionTextIsTheWireText)
{
    // Only DecisionNotAllowed names the decision, quoted as "check" or "bringin"; in the other
    // rows the decision plays no part and the error's own text comes back.
    EXPECT_EQ(DecisionErrorText(GetParam().Error, GetParam().Decision), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, EngineErrorTextTest,
    testing::Values(TextCase{"SeatTaken", EngineError::SeatTaken, ActionType::Fold, "the seat is taken"},
                    TextCase{"CheckNotAllowed", EngineError::DecisionNotAllowed, ActionType::Check,
                             "\"check\" is not allowed now"},
                    TextCase{"BringInNotAllowed", EngineError::DecisionNotAllowed, ActionType::BringIn,
                             "\"bringin\" is not allowed now"},
                    TextCase{"AmountOutOfRange", EngineError::AmountOutOfRange, ActionType::Raise,
                             "the amount is outside the allowed range"},
                    TextCase{"NotSeatsTurn", EngineError::NotSeatsTurn, ActionType::Call,
                             "it is not this seat's turn"}),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.Name); });

// Every error has a text of its own: a code added without its row in the table reads as the
// fallback "engine error N" and fails here.
TEST(EngineErrorTest, EveryErrorHasItsOwnText)
{
    std::set<std::string> seen;
    // Starts at 1 because None is 0 and has the empty text, checked separately below.
    for (int code = 1; code <= static_cast<int>(Last); ++code) {
        const std::string text = ErrorText(static_cast<EngineError>(code));
        EXPECT_EQ(text.find("engine error"), std::string::npos) << "code " << code << " has no row";
        EXPECT_FALSE(text.empty()) << "code " << code;
        EXPECT_TRUE(seen.insert(text).second) << "code " << code << " repeats \"" << text << "\"";
    }
    EXPECT_EQ(ErrorText(EngineError::None), "");
    EXPECT_EQ(ErrorText(EngineError::DecisionNotAllowed), "that decision is not allowed now");
}

TEST(EngineErrorTest, PrintsItsTextInTestMessages)
{
    std::ostringstream out;
    // None streams as "no error" even though ErrorText(None) is empty, so the operator has its own
    // text for None.
    out << EngineError::SeatEmpty << " / " << EngineError::None;
    EXPECT_EQ(out.str(), "the seat is empty / no error");
}
