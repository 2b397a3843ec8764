#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

// A hook a window sets in a module: the handler plus a guard on the object that
// registered it. A slot whose owner is gone, or that was never set, is skipped,
// so a module can never call into a destroyed window.
template <typename... Args> class TEventSlot {
public:
    using Handler = std::function<void(Args...)>;

    void Set(QObject *owner, Handler handler)
    {
        FOwner = owner;
        FHasOwner = owner != nullptr;
        FHandler = std::move(handler);
    }

    void Clear()
    {
        FOwner.clear();
        FHasOwner = false;
        FHandler = nullptr;
    }

    bool IsSet() const { return FHandler && (!FHasOwner || !FOwner.isNull()); }

    // Whether Owner set the handler now in the slot.
    bool IsOwnedBy(const QObject *Owner) const { return FHandler && FHasOwner && FOwner.data() == Owner; }

    // Calls the handler when set; returns whether it was called.
    template <typename... CallArgs> bool operator()(CallArgs &&...args) const
    {
        if (!IsSet())
            return false;
        FHandler(std::forward<CallArgs>(args)...);
        return true;
    }

private:
    Handler FHandler;
    QPointer<QObject> FOwner;
    bool FHasOwner = false;
};
