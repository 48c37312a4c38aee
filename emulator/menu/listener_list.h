// Listeners of one event, called in the order they were added.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace emu::menu {

template <typename Signature>
class ListenerList {
public:
    void Add(std::function<Signature> listener) {
        if (!listener) return;  // an empty callable would only throw when raised
        m_listeners.push_back(std::make_shared<std::function<Signature>>(std::move(listener)));
    }

    size_t Size() const { return m_listeners.size(); }
    void Clear() { m_listeners.clear(); }

    // Calls the listeners present when the event was raised. A listener may add listeners (they
    // are called from the next raise on) or cause its owner to be closed: each call holds its
    // own reference to the callable, so nothing it runs on goes away under it.
    template <typename Guard, typename... Args>
    void Raise(Guard& guard, const char* eventName, Args... args) const {
        const size_t count = m_listeners.size();
        for (size_t i = 0; i < count && i < m_listeners.size(); ++i) {
            std::shared_ptr<std::function<Signature>> listener = m_listeners[i];
            guard.Call(eventName, *listener, args...);
        }
    }

private:
    std::vector<std::shared_ptr<std::function<Signature>>> m_listeners;
};

}  // namespace emu::menu
