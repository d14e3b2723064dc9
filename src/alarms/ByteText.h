#pragma once
#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include <sqlite3.h>

// The passes count by names (alarm IDs, users, operations) as SQLite holds
// them, UTF-8 bytes: a row's name is looked up without making a string of
// it, and names order as SQLite orders text, byte by byte.

// Column i of the row a statement stands on as the grid shows its text:
// UTF-8, ending at a NUL inside it as the grid's text does (NULL: empty).
// Measured here, not asked of SQLite: a call less on every cell.
inline std::string_view columnBytes(sqlite3_stmt* statement, int i)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
    return text ? std::string_view(text) : std::string_view();
}

inline QString bytesText(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// FNV-1a, inline: names are a few bytes, and the library's hash, a call
// away, was a tenth of a pass.
struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const
    {
        quint64 h = 14695981039346656037ULL;
        for (const char c : s) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ULL;
        }
        return size_t(h);
    }
};

template <typename T>
using ByName = std::unordered_map<std::string, T, BytesHash, std::equal_to<>>;

// The entry of `name`, made when it is new.
template <typename T>
T& entryOf(ByName<T>& map, std::string_view name)
{
    auto found = map.find(name);
    if (found == map.end())
        found = map.emplace(std::string(name), T()).first;
    return found->second;
}

// A ByName map with a small direct-mapped cache in front: a row's name is
// found by its hash and one comparison, without the map's division by its
// bucket count and walk through the bucket. A pass looks up a name on
// every record, among a few hundred names.
template <typename T>
class CachedByName
{
public:
    T& operator[](std::string_view name)
    {
        Slot& slot = cache[BytesHash()(name) & (slotCount - 1)];
        if (slot.value && sameBytes(slot.name, name))
            return *slot.value;
        const auto found = map.find(name);
        T& value = found != map.end() ? found->second : map.emplace(std::string(name), T()).first->second;
        // The map's nodes stay where they are, and the key with them.
        slot.name = map.find(name)->first;
        slot.value = &value;
        return value;
    }
    const ByName<T>& all() const { return map; }
    ByName<T>& all() { return map; }

private:
    // Names are a few bytes: compared in place, not through memcmp.
    static bool sameBytes(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    static constexpr size_t slotCount = 1024;
    struct Slot {
        std::string_view name;
        T* value = nullptr;
    };
    ByName<T> map;
    std::array<Slot, slotCount> cache{};
};
