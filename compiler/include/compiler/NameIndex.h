#pragma once
// Hash index over a table's record names, so that lookups in a big profile's
// tables take constant time instead of a walk over the table.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

// A quick hash of a name (names are short): eight bytes at a time, mixed by
// multiplication; the high bits, which the multiplications mix best, come last.
inline size_t NameHash(std::string_view name) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    uint64_t hash = name.size() * kMultiplier;
    size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, name.data() + i, 8);
        hash = (hash ^ chunk) * kMultiplier;
        hash ^= hash >> 29;
    }
    if (i < name.size()) {
        uint64_t chunk = 0;
        for (size_t j = i; j < name.size(); ++j) {
            chunk = chunk << 8 | static_cast<unsigned char>(name[j]);
        }
        hash = (hash ^ chunk) * kMultiplier;
        hash ^= hash >> 29;
    }
    hash *= kMultiplier;
    return static_cast<size_t>(hash ^ (hash >> 32));
}

// Maps a name to the first record of Table (any array of records with strName)
// that holds it. The index keeps record numbers, not names, so it survives the
// table growing; it must be rebuilt when records are removed or renamed.
template <class Table>
class NameIndex {
public:
    explicit NameIndex(const Table& table) : m_table(table) { Rebuild(); }

    void Rebuild() {
        m_slots.assign(SlotCountFor(m_table.size()), 0);
        m_count = 0;
        for (size_t i = 0; i < m_table.size(); ++i) {
            Add(i);
        }
    }

    // Number of the first record named name, or -1.
    ptrdiff_t Find(std::string_view name) const {
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = Hash(name) & mask;; slot = (slot + 1) & mask) {
            const uint32_t entry = m_slots[slot];
            if (entry == 0) {
                return -1;
            }
            if (m_table[entry - 1].strName == name) {
                return static_cast<ptrdiff_t>(entry) - 1;
            }
        }
    }

    // Indexes record i (just appended to the table) unless an earlier record has its name.
    void Add(size_t i) {
        if (2 * (m_count + 1) > m_slots.size()) {
            Grow();
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = Hash(m_table[i].strName) & mask;; slot = (slot + 1) & mask) {
            const uint32_t entry = m_slots[slot];
            if (entry == 0) {
                m_slots[slot] = static_cast<uint32_t>(i + 1);
                ++m_count;
                return;
            }
            if (m_table[entry - 1].strName == m_table[i].strName) {
                return;
            }
        }
    }

private:
    static size_t Hash(std::string_view name) { return NameHash(name); }

    static size_t SlotCountFor(size_t records) {
        size_t slots = 16;
        while (slots < 2 * records + 2) {
            slots *= 2;
        }
        return slots;
    }

    void Grow() {
        std::vector<uint32_t> old;
        old.swap(m_slots);
        m_slots.assign(old.size() * 2, 0);
        const size_t mask = m_slots.size() - 1;
        for (const uint32_t entry : old) {
            if (entry == 0) {
                continue;
            }
            size_t slot = Hash(m_table[entry - 1].strName) & mask;
            while (m_slots[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            m_slots[slot] = entry;
        }
    }

    const Table& m_table;
    std::vector<uint32_t> m_slots;  // record number + 1; 0 marks a free slot
    size_t m_count = 0;
};
