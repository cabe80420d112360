#pragma once
// What the fuzz checks share: taking options from the front of an input,
// showing bytes in a report, and a scratch folder for the files they write.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tabulome::fuzz {

// Reads an input from the front. Options are written as digits, so that the
// kept inputs stay readable; any byte still gives an option.
class InputReader {
public:
    explicit InputReader(std::string_view bytes) : rest_(bytes) {}

    // (byte - '0') modulo `range`; 0 once the input is used up.
    unsigned option(unsigned range);
    // The text up to the next line feed, which is consumed; the rest when
    // there is none.
    std::string_view line();
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// The bytes with C escapes for everything but printable ASCII, in quotes,
// cut after a few hundred bytes.
std::string printable(std::string_view bytes);
std::string printable(const std::vector<std::string>& texts);

// Writes the bytes to a file of that name in this process's scratch folder
// (removed at exit) and returns its path.
std::string write_scratch_file(const std::string& name, std::string_view bytes);

// Whether a file's first bytes take it out of the plain text rule the models
// follow: packed (gzip, zstd), UTF-16 with its mark, or a file of another
// kind named for what it is. Their reading has tests of its own; the checks
// only ask that it ends in text or a FileError.
bool outside_the_text_rule(std::string_view bytes);

}  // namespace tabulome::fuzz
