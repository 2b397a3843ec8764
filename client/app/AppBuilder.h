#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace cr {

// Builds the application's long-lived modules and windows in a fixed order and takes
// them down in the reverse order. Each one is reached through its global pointer,
// which is set while the object lives and cleared once it is gone.
class AppBuilder {
public:
    AppBuilder() = default;
    AppBuilder(const AppBuilder &) = delete;
    AppBuilder &operator=(const AppBuilder &) = delete;
    ~AppBuilder() { DestroyAll(); }

    // Creates a T, points Global at it, and queues its destruction.
    template <typename T> T *Create(T *&Global)
    {
        auto object = std::make_unique<T>();
        T *raw = object.get();
        Global = raw;
        FTeardown.push_back([&Global, owned = std::shared_ptr<T>(std::move(object))]() mutable {
            owned.reset();
            Global = nullptr;
        });
        return raw;
    }

    // Runs a start step now and queues its matching end step.
    void Open(const std::function<void()> &Start, std::function<void()> Finish)
    {
        Start();
        FTeardown.push_back(std::move(Finish));
    }

    // Takes everything down, last created first.
    void DestroyAll()
    {
        while (!FTeardown.empty()) {
            auto finish = std::move(FTeardown.back());
            FTeardown.pop_back();
            finish();
        }
    }

    std::size_t Count() const { return FTeardown.size(); }

private:
    std::vector<std::function<void()>> FTeardown;
};

} // namespace cr
