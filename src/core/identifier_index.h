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
    std::size_t find_or_add(std::string_view identifier);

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
    void grow();

    std::vector<Slot> slots_;
    std::vector<std::uint64_t> hashes_;  // by number, for growing
    std::vector<Key> keys_;
    std::string key_text_;
    std::size_t mask_;
};

}  // namespace tabulome
