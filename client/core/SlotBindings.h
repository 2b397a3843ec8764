#pragma once

#include "core/TEventSlot.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

namespace cr {

// The handlers an object (a window) sets in modules' event slots, cleared when the bindings
// go, so the object never pairs "set" and "clear" by hand. Each binding keeps a guarded
// pointer to its module, so a module already taken down is left alone, and clears only a
// slot its object still owns, so a handler set later by another owner stays.
class SlotBindings {
public:
    explicit SlotBindings(QObject *Owner) : FOwner(Owner) {}
    SlotBindings(const SlotBindings &) = delete;
    SlotBindings &operator=(const SlotBindings &) = delete;
    ~SlotBindings() { Release(); }

    // Sets Run as the handler of Slot, a slot of Module, owned by this object.
    template <typename... Args, typename Handler>
    void Bind(QObject *Module, TEventSlot<Args...> &Slot, Handler &&Run)
    {
        Slot.Set(FOwner, std::forward<Handler>(Run));
        FBound.push_back({QPointer<QObject>(Module), [&Slot, Owner = FOwner] {
                              if (Slot.IsOwnedBy(Owner))
                                  Slot.Clear();
                          }});
    }

    // Sets Run as Hook, a plain handler of Module, and empties it when the bindings go.
    template <typename Signature, typename Handler>
    void Bind(QObject *Module, std::function<Signature> &Hook, Handler &&Run)
    {
        Hook = std::forward<Handler>(Run);
        FBound.push_back({QPointer<QObject>(Module), [&Hook] { Hook = nullptr; }});
    }

    // Clears every slot still bound, the last bound first.
    void Release()
    {
        while (!FBound.empty()) {
            Bound bound = std::move(FBound.back());
            FBound.pop_back();
            if (!bound.Module.isNull())
                bound.Clear();
        }
    }

private:
    struct Bound {
        QPointer<QObject> Module;
        std::function<void()> Clear;
    };

    QObject *FOwner;
    std::vector<Bound> FBound;
};

} // namespace cr
