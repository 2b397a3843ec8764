/*
 * Checks that a TEventSlot runs its handler only while the QObject given to Set still exists and
 * Clear has not been called. The call operator returns whether the handler ran, so an empty,
 * cleared or orphaned slot returns false and the handler's captured counters stay untouched.
 */
#include "core/TEventSlot.h"

#include <gtest/gtest.h>

#include <memory>

TEST(TEventSlot, EmptySlotIsSkipped)
{
    TEventSlot<int> slot;
    EXPECT_FALSE(slot.IsSet());
    EXPECT_FALSE(slot(1));
}

TEST(TEventSlot, CallsHandlerWhileOwnerLives)
{
    auto owner = std::make_unique<QObject>();
    TEventSlot<int, QString> slot;
    int got = 0;
    QString text;
    slot.Set(owner.get(), [&](int value, const QString &t) {
        got = value;
        text = t;
    });
    EXPECT_TRUE(slot(7, QStringLiteral("seven")));
    EXPECT_EQ(got, 7);
    EXPECT_EQ(text, "seven");
}

TEST(TEventSlot, DestroyedOwnerIsNeverCalled)
{
    auto owner = std::make_unique<QObject>();
    TEventSlot<> slot;
    int calls = 0;
    slot.Set(owner.get(), [&] { ++calls; });
    // Destroying the owner alone must empty the slot, with no call to Clear.
    owner.reset();
    EXPECT_FALSE(slot.IsSet());
    EXPECT_FALSE(slot());
    EXPECT_EQ(calls, 0);
}

TEST(TEventSlot, ClearedSlotIsSkipped)
{
    QObject owner;
    TEventSlot<> slot;
    int calls = 0;
    slot.Set(&owner, [&] { ++calls; });
    slot.Clear();
    EXPECT_FALSE(slot());
    EXPECT_EQ(calls, 0);
}
