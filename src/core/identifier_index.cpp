#include "core/identifier_index.h"

namespace tabulome {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Lower-cases the bytes A to Z of a word, leaving every other byte alone.
inline std::uint64_t fold_word(std::uint64_t w) {
    const std::uint64_t low7 = w & ~kHighBits;
    const std::uint64_t at_least_a = low7 + (0x80 - 'A') * kOnes;
    const std::uint64_t above_z = low7 + (0x80 - 'Z' - 1) * kOnes;
    const std::uint64_t upper = at_least_a & ~above_z & ~w & kHighBits;
    return w | (upper >> 2);
}

inline std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t folded_hash(std::string_view text) {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, 8);
        h = (h ^ fold_word(w)) * 0x9FB21C651E98DF25ULL;
        h ^= h >> 29;
    }
    if (i < text.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, text.data() + i, text.size() - i);
        h = (h ^ fold_word(w)) * 0x9FB21C651E98DF25ULL;
    }
    return mix(h);
}

IdentifierIndex::IdentifierIndex() : slots_(1024), mask_(1023) {}

std::size_t IdentifierIndex::find_or_add(std::string_view identifier, bool& added) {
    const std::uint64_t hash = folded_hash(identifier);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
        Slot& slot = slots_[i];
        if (slot.number_plus_one == 0) {
            keys_.emplace_back(identifier);
            slot = {hash, static_cast<std::uint32_t>(keys_.size())};
            added = true;
            const std::size_t number = keys_.size() - 1;
            if (keys_.size() * 2 > slots_.size()) grow();  // keep probes short
            return number;
        }
        if (slot.hash == hash && same_identifier(keys_[slot.number_plus_one - 1], identifier)) {
            added = false;
            return slot.number_plus_one - 1;
        }
    }
}

void IdentifierIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.number_plus_one == 0) continue;
        std::size_t i = slot.hash & mask_;
        while (slots_[i].number_plus_one != 0) i = (i + 1) & mask_;
        slots_[i] = slot;
    }
}

}  // namespace tabulome
