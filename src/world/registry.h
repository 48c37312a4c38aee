// The shape the ped and vehicle registries share: records owned by script handle in ascending
// handle order, a walk over them in place that stays safe while records come and go, and a
// constant-time test whether a pointer is one of the records.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>

template <typename Record>
class Registry {
public:
    using Map = std::map<int, Record*>;

    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    const Map& Records() const { return m_records; }
    std::size_t Size() const { return m_records.size(); }
    bool Contains(int handle) const { return m_records.count(handle) != 0; }

    // Null for a negative or unknown handle.
    Record* Find(int handle) const {
        if (handle < 0) return nullptr;
        const auto found = m_records.find(handle);
        return found != m_records.end() ? found->second : nullptr;
    }

    // Whether the pointer is one of the records; it is never dereferenced, so a pointer to a
    // record destroyed long ago is answered too.
    bool Holds(const Record* record) const { return record != nullptr && m_serials.count(record) != 0; }

    // Takes ownership; the handle must not be tracked yet.
    void Insert(int handle, Record* record) {
        m_records.emplace(handle, record);
        m_serials.emplace(record, ++m_newestSerial);
    }

    // Takes the record out and destroys it; nothing for an unknown handle.
    void Remove(int handle) { delete Release(handle); }

    // Takes the record out and hands it to the caller; null for an unknown handle.
    Record* Release(int handle) {
        const auto found = m_records.find(handle);
        if (found == m_records.end()) return nullptr;
        Record* record = found->second;
        m_records.erase(found);
        m_serials.erase(record);
        ++m_removals;
        return record;
    }

    // Calls visit(record) in handle order for every record that was tracked when the walk began
    // and is still tracked when its turn comes, as a walk over a copy taken at the start would,
    // without the copy: visit may add and remove records, this one and others.
    template <typename Visit>
    void ForEach(Visit&& visit) {
        const uint64_t newestAtStart = m_newestSerial;
        auto next = m_records.begin();
        while (next != m_records.end()) {
            const int handle = next->first;
            Record* record = next->second;
            const uint64_t removalsBefore = m_removals;
            if (m_newestSerial == newestAtStart || m_serials.at(record) <= newestAtStart) visit(record);
            // A removal may have taken the entry the walk stands on; find the place again.
            next = m_removals == removalsBefore ? std::next(next) : m_records.upper_bound(handle);
        }
    }

private:
    Map m_records;
    // Each record's registration number: records newer than a walk are not visited by it.
    std::unordered_map<const Record*, uint64_t> m_serials;
    uint64_t m_newestSerial = 0;
    uint64_t m_removals = 0;
};
