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

namespace {

// same_identifier, eight bytes at a time.
bool same_folded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    std::size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (fold_word(x) != fold_word(y)) return false;
    }
    for (; i < a.size(); ++i)
        if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
    return true;
}

}  // namespace

std::size_t IdentifierIndex::find_or_add(std::string_view identifier, std::uint64_t hash) {
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
        const Slot slot = slots_[i];
        if (slot.number_plus_one == 0) {
            keys_.push_back({key_text_.size(), identifier.size()});
            key_text_.append(identifier);
            hashes_.push_back(hash);
            slots_[i] = {tag, static_cast<std::uint32_t>(keys_.size())};
            const std::size_t number = keys_.size() - 1;
            if (keys_.size() * 4 > slots_.size() * 3) grow();  // keep probes short
            return number;
        }
        if (slot.tag == tag && same_folded(this->identifier(slot.number_plus_one - 1), identifier)) {
            return slot.number_plus_one - 1;
        }
    }
}

void IdentifierIndex::grow() {
    slots_.assign(slots_.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (std::size_t number = 0; number < hashes_.size(); ++number) {
        std::size_t i = hashes_[number] & mask_;
        while (slots_[i].number_plus_one != 0) i = (i + 1) & mask_;
        slots_[i] = {static_cast<std::uint32_t>(hashes_[number] >> 32), static_cast<std::uint32_t>(number + 1)};
    }
}

}  // namespace tabulome
