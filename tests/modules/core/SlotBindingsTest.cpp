// The handlers a window binds into a module's slots: cleared when the window goes, except a
// slot a newer window took over or a module already gone.
#include "core/SlotBindings.h"

#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A module with one event slot and one plain handler, as the client's modules have.
struct FakeModule : QObject {
    TEventSlot<int> OnChange;
    std::function<void()> ShowWindow;
};

// A window that binds both for as long as it lives.
struct FakeWindow : QObject {
    explicit FakeWindow(FakeModule &Module)
    {
        Slots.Bind(&Module, Module.OnChange, [this](int Value) { Seen = Value; });
        Slots.Bind(&Module, Module.ShowWindow, [this] { ++Shown; });
    }
    int Seen = 0;
    int Shown = 0;
    cr::SlotBindings Slots{this};
};

TEST(SlotBindings, BoundWhileTheWindowLivesClearedAfter)
{
    FakeModule module;
    {
        FakeWindow window(module);
        EXPECT_TRUE(module.OnChange(5));
        EXPECT_EQ(window.Seen, 5);
        ASSERT_TRUE(module.ShowWindow);
        module.ShowWindow();
        EXPECT_EQ(window.Shown, 1);
    }
    EXPECT_FALSE(module.OnChange.IsSet());
    EXPECT_FALSE(module.ShowWindow) << "the plain handler is emptied too";
}

TEST(SlotBindings, AWindowGoingLeavesTheSlotANewerWindowTook)
{
    FakeModule module;
    auto older = std::make_unique<FakeWindow>(module);
    FakeWindow newer(module);
    older.reset();
    EXPECT_TRUE(module.OnChange(9)) << "the newer window's handler stays";
    EXPECT_EQ(newer.Seen, 9);
}

TEST(SlotBindings, AModuleAlreadyGoneIsLeftAlone)
{
    auto module = std::make_unique<FakeModule>();
    FakeModule other;
    FakeWindow window(*module);
    window.Slots.Bind(&other, other.OnChange, [&window](int Value) { window.Seen = -Value; });
    module.reset();
    window.Slots.Release();
    EXPECT_FALSE(other.OnChange.IsSet()) << "the bindings of the modules still there are cleared";
}

} // namespace
