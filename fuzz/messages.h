// The messages each module may end a call with: those its help file lists.
// A fuzzed call that fails with any other text is a finding. Extend a table
// when a module documents a new message.
#pragma once

#include <string>
#include <vector>

namespace fuzz {

struct Messages {
  const char* module;
  std::vector<std::string> texts;
};

inline const std::vector<Messages>& documented_messages() {
  static const std::vector<Messages> tables = {
      {"simscan",
       {
           "Not enough input arguments.",
           "only 2D supported.",
           "ref_blk and search_window must be full double matrices.",
           "ref_blk is too large.",
           "search_window is too large.",
           "search_window must have at least one row when ref_blk has none.",
           "N2 must be a nonnegative number.",
           "tau_match must be a number.",
       }},
      {"stackrank",
       {
           "Not enough input arguments.",
           "only 2D and 3D arrays supported.",
           "ref_blk and array3D_in must be full double arrays.",
           "ref_blk and array3D_in must have fewer than 2^31 rows and columns.",
           "ref_blk must have at least one slice.",
           "array3D_in slices must have at least as many elements as ref_blk.",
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
