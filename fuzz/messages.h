// The messages each module may end a call with: those its help file lists.
// A fuzzed call that fails with any other text is a finding. Extend a table
// when a module documents a new message. A '#' in a text stands for a number
// the module writes into the message (a count, a block's index).
#pragma once

#include <cctype>
#include <string>
#include <vector>

namespace fuzz {

// Whether text is pattern with each '#' replaced by a run of decimal digits,
// or, with names_too, by a word (a help file names the number: "Block k ...").
inline bool matches(const std::string& pattern, const std::string& text, bool names_too = false) {
  std::size_t t = 0;
  for (const char p : pattern) {
    if (p != '#') {
      if (t >= text.size() || text[t] != p) return false;
      ++t;
      continue;
    }
    const std::size_t from = t;
    while (t < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[t])) != 0 ||
            (names_too && std::isalpha(static_cast<unsigned char>(text[t])) != 0)))
      ++t;
    if (t == from) return false;
  }
  return t == text.size();
}

struct Messages {
  const char* module;
  std::vector<std::string> texts;
};

inline const std::vector<Messages>& documented_messages() {
  static const std::vector<Messages> tables = {
      {"simscan",
       {
           "Not enough input arguments.",
           "Too many output arguments.",
           "only 2D supported.",
           "ref_blk and search_window must be full double matrices.",
           "ref_blk is too large.",
           "search_window is too large.",
           "search_window must have at least one row when ref_blk has none.",
           "N2 must be a number.",
           "N2 must be a nonnegative number.",
           "tau_match must be a number.",
       }},
      {"stackrank",
       {
           "Not enough input arguments.",
           "Too many output arguments.",
           "only 2D and 3D arrays supported.",
           "ref_blk and array3D_in must be full double arrays.",
           "ref_blk and array3D_in must have fewer than 2^31 rows and columns.",
           "ref_blk must have at least one slice.",
           "array3D_in slices must have at least as many elements as ref_blk.",
           "N2 must be a number.",
           "N2 must be a nonnegative number.",
           "tau_match must be a number.",
       }},
      {"tilestrip",
       {
           "Invalid number of input arguments.",
           "Too many output arguments.",
           "X should be a 2-D or 3-D double matrix.",
           "Invalid block size.",
           "Invalid step size.",
           "X is too large.",
           "Block size too large.",
           "Output too large.",
       }},
      {"vecshift",
       {
           "Two input arguments required.",
           "Too many output arguments.",
           "VECSHIFT requires that X be a double matrix.",
           "VECSHIFT requires that V be a double vector.",
           "Error in VECSHIFT: dimensions of V and X must agree.",
       }},
      {"tilemerge",
       {
           "Invalid number of input arguments.",
           "Too many output arguments.",
           "T should be a 2-D double matrix.",
           "Invalid array size.",
           "Invalid block size.",
           "Invalid step size.",
           "Block size too large.",
           "T is too large.",
           "T must be # x # for this size, block size and step.",
       }},
      {"tileadd",
       {
           "Invalid number of input arguments.",
           "Too many output arguments.",
           "B should be a 2-D or 3-D double array.",
           "B is too large.",
           "r must be a real double array.",
           "r must hold one row offset for each block.",
           "c must be a real double array.",
           "c must hold one column offset for each block.",
           "Invalid array size.",
           "weights must be a real double array.",
           "weights must hold one value for each block, or a single value.",
           "Block # does not fit in the array.",
       }},
      {"simgroup",
       {
           "Invalid number of input arguments.",
           "Too many output arguments.",
           "X should be a 2-D double matrix.",
           "X is too large.",
           "Invalid block size.",
           "Block size too large.",
           "r must be a real double array.",
           "c must be a real double array.",
           "r and c must hold one value for each reference.",
           "Too many references.",
           "Invalid radius.",
           "N2 must be a whole number of at least 1.",
           "threads must be a whole number of at least 1.",
           "Reference # does not fit in X.",
           "Search window too large.",
       }},
      {"tilepick",
       {
           "Invalid number of input arguments.",
           "Too many output arguments.",
           "X should be a 2-D double matrix.",
           "X is too large.",
           "r must be a real double array.",
           "c must be a real double array.",
           "r and c must hold one value for each block.",
           "Too many blocks.",
           "Invalid block size.",
           "Block size too large.",
           "Block # does not fit in X.",
       }},
  };
  return tables;
}

// A host that refuses arrays with an extent of 2^31 or more (as the Octave
// bridge does) ends the call with a message of its own that starts so.
inline const std::vector<std::string>& host_refusal_prefixes() {
  static const std::vector<std::string> prefixes = {"array extent "};
  return prefixes;
}

}  // namespace fuzz
