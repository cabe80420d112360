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
    // adding it when it is new; `added` tells which.
    std::size_t find_or_add(std::string_view identifier, bool& added);

    // The identifiers in the form first met, by number.
    const std::vector<std::string>& identifiers() const { return keys_; }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t number_plus_one = 0;  // 0: empty
    };
    void grow();

    std::vector<Slot> slots_;
    std::vector<std::string> keys_;
    std::size_t mask_;
};

}  // namespace tabulome
