// An ordered list of listeners raised with one value (a script handle in practice).
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <typename T>
class E_EventListener {
public:
    using Listener = std::function<void(T)>;

    // Appends a listener; the returned id takes it out again with Remove.
    int Add(Listener listener) {
        auto entry = std::make_shared<Entry>();
        entry->id = ++m_lastId;
        entry->listener = std::move(listener);
        m_entries.push_back(std::move(entry));
        return m_lastId;
    }

    void Remove(int id) {
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->removed = true;
                m_entries.erase(it);
                return;
            }
        }
    }

    // Calls the listeners registered before the emission began, in registration order. The walk
    // runs over a copy, so a listener may add or remove listeners (itself included) while it runs.
    void Emit(T value) {
        std::vector<std::shared_ptr<Entry>> snapshot = m_entries;
        for (const auto& entry : snapshot) {
            if (!entry->removed && entry->listener) entry->listener(value);
        }
    }

    size_t Count() const { return m_entries.size(); }

private:
    struct Entry {
        int id = 0;
        bool removed = false;
        Listener listener;
    };

    std::vector<std::shared_ptr<Entry>> m_entries;
    int m_lastId = 0;
};
