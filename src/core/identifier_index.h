#pragma once
// Identifier -> column number, under the identifier rule, for the conversion's
// lookup of every record: an open-addressing table of folded hashes, so that a
// lookup costs one probe into a flat array and one comparison.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/identifier_rule.h"

namespace tabulome {

// A 64-bit hash of the text after the a-to-z folding, eight bytes at a time.
std::uint64_t folded_hash(std::string_view text);

class IdentifierIndex {
public:
    IdentifierIndex();

    // The number of the identifier (0, 1, ... in order of first appearance),
    // adding it when it is new.
    std::size_t find_or_add(std::string_view identifier) { return find_or_add(identifier, folded_hash(identifier)); }

    // find_or_add for identifier_at(0), ..., identifier_at(count - 1) in
    // that order, handing each number to take(i, number). A lookup waits on
    // three reads from memory (slot, key, text); here they are asked for
    // ahead, several lookups before they are needed.
    template <class IdentifierAt, class Take>
    void find_or_add_each(std::size_t count, IdentifierAt&& identifier_at, Take&& take) {
        constexpr std::size_t kAhead = 8;  // lookups between the stages
        std::uint64_t hashes[4 * kAhead];
        constexpr std::size_t kRing = 4 * kAhead;
        for (std::size_t i = 0; i < count + 3 * kAhead; ++i) {
            if (i < count) {
                hashes[i % kRing] = folded_hash(identifier_at(i));
                __builtin_prefetch(&slots_[hashes[i % kRing] & mask_]);
            }
            if (i >= kAhead && i - kAhead < count) {
                const Slot slot = slots_[hashes[(i - kAhead) % kRing] & mask_];
                if (slot.number_plus_one != 0) __builtin_prefetch(&keys_[slot.number_plus_one - 1]);
            }
            if (i >= 2 * kAhead && i - 2 * kAhead < count) {
                const Slot slot = slots_[hashes[(i - 2 * kAhead) % kRing] & mask_];
                if (slot.number_plus_one != 0)
                    __builtin_prefetch(key_text_.data() + keys_[slot.number_plus_one - 1].offset);
            }
            if (i >= 3 * kAhead) {
                const std::size_t k = i - 3 * kAhead;
                take(k, find_or_add(identifier_at(k), hashes[k % kRing]));
            }
        }
    }

    std::size_t size() const { return keys_.size(); }
    // The identifier of a number, in the form first met.
    std::string_view identifier(std::size_t number) const {
        const Key key = keys_[number];
        return std::string_view(key_text_.data() + key.offset, key.length);
    }

private:
    // Eight bytes a slot and the keys' text in one block keep the table small
    // enough to stay in the processor's cache while the files stream past.
    struct Slot {
        std::uint32_t tag = 0;              // the hash's upper half
        std::uint32_t number_plus_one = 0;  // 0: empty
    };
    struct Key {
        std::size_t offset;
        std::size_t length;
    };
    std::size_t find_or_add(std::string_view identifier, std::uint64_t hash);
    void grow();

    std::vector<Slot> slots_;
    std::vector<std::uint64_t> hashes_;  // by number, for growing
    std::vector<Key> keys_;
    std::string key_text_;
    std::size_t mask_;
};

}  // namespace tabulome
