#pragma once
// Work over a range of rows or columns, split between two cores when the
// work is large enough to pay for a thread.

#include <cstddef>
#include <functional>

namespace tabulome {

// Whether work over [first, last) reading `cells` cells is worth a second
// thread: the machine has a second core, the range has two items and the
// cells make up for starting a thread.
bool worth_both_cores(std::size_t first, std::size_t last, std::size_t cells);

// Runs work(begin, end) over [first, last) in two halves, the first here and
// the second on a new thread, when worth_both_cores(); otherwise once here
// over the whole range. What either half throws is thrown here once both are done.
void split_over_cores(std::size_t first, std::size_t last, std::size_t cells,
                      const std::function<void(std::size_t, std::size_t)>& work);

}  // namespace tabulome
