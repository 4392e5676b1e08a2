// The pieces of one call of simscan and of stackrank, each timed alone in the
// same rounds: the kernels' own sources are linked in (their entries renamed)
// and driven on plain buffers, beside the shipped module through the stand-in.
#include "bench/pieces.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "host/standin/mexcall.h"
#include "simscan/simscan.h"
#include "stackrank/stackrank.h"

// Each case builds a list of contenders that grow by one stage at a time, from scoring through
// ranking and gathering up to the entry and the whole module call, so a stage's cost shows as the
// difference between two rows. The linked kernels take their input through namespace variables, so
// a contender first points these at its input, then scores, ranks and gathers in that order.
// Inputs are built before the race and stay owned by the case function, while the entry contender
// holds only borrowed pointers to them. race() then times the list and report() prints it.
extern "C" void simscan_entry(int, mxArray*[], int, const mxArray*[]);
extern "C" void stackrank_entry(int, mxArray*[], int, const mxArray*[]);

namespace bench {
namespace {

using mexcall::Array;
using Values = std::vector<double>;

// Every element of x read once, summed in four lanes per register with eight
// sums in flight: the cost of bringing the stack in, whatever the order.
#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN
double read_avx2(const double* x, std::size_t n) {
  __m256d s[8] = {};
  std::size_t i = 0;
  // One pass takes 8 registers of 4 doubles, hence the step of 32. Separate sums keep an addition
  // from waiting for the one just before it, so loading rather than a dependency chain sets the
  // pace.
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 8; ++k) s[k] = _mm256_add_pd(s[k], _mm256_loadu_pd(x + i + 4 * k));
  for (int k = 1; k < 8; ++k) s[0] = _mm256_add_pd(s[0], s[k]);
  // _mm256_store_pd requires a 32-byte aligned address, which a plain array of doubles need not
  // have.
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, s[0]);
  double t = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; i < n; ++i) t += x[i];
  return t;
}

// The two halves of scoring a stack on the AVX2 path, each alone: filling the
// lanes (four runs to a register, by 4 x 4 transposes of four loads, into a
// buffer of 16 runs in memory order), and the sums from lanes already filled
// (16 runs, four sums in flight, rows outer as the kernel adds them).
constexpr int kLaneRuns = 16;

// Run r's element e moves from stack[r * slice + e] to lanes[e * 16 + r % 16]. The buffer does not
// advance with s: each set of 16 runs overwrites the last, so it needs slice * 16 doubles. Only
// whole sets are filled: 1000 runs make 62 passes, over 992 runs. Elements go in fours, so a slice
// of 64 is covered in full.
void fill_lanes(const double* stack, std::ptrdiff_t slice, int runs, double* lanes) {
  for (int s = 0; s + kLaneRuns <= runs; s += kLaneRuns)
    for (std::ptrdiff_t e = 0; e + 4 <= slice; e += 4)
      for (int g = 0; g < kLaneRuns / 4; ++g) {
        const double* p = stack + (s + 4 * g) * slice + e;
        const __m256d a = _mm256_loadu_pd(p), b = _mm256_loadu_pd(p + slice),
                      c = _mm256_loadu_pd(p + 2 * slice), d = _mm256_loadu_pd(p + 3 * slice);
        // With a to d the four runs, unpacklo gives a0 b0 a2 b2 and c0 d0 c2 d2, and unpackhi the
        // same for elements 1 and 3. Joining the low halves (0x20) then gives a0 b0 c0 d0, and the
        // high halves (0x31) a2 b2 c2 d2.
        const __m256d ab0 = _mm256_unpacklo_pd(a, b), ab1 = _mm256_unpackhi_pd(a, b);
        const __m256d cd0 = _mm256_unpacklo_pd(c, d), cd1 = _mm256_unpackhi_pd(c, d);
        // The offset is 16 * e + 4 * g: element e's row of 16 lanes, then group g's four within
        // it. The next three elements follow at steps of kLaneRuns.
        double* to = lanes + (e * (kLaneRuns / 4) + g) * 4;
        _mm256_storeu_pd(to, _mm256_permute2f128_pd(ab0, cd0, 0x20));
        _mm256_storeu_pd(to + kLaneRuns, _mm256_permute2f128_pd(ab1, cd1, 0x20));
        _mm256_storeu_pd(to + 2 * kLaneRuns, _mm256_permute2f128_pd(ab0, cd0, 0x31));
        _mm256_storeu_pd(to + 3 * kLaneRuns, _mm256_permute2f128_pd(ab1, cd1, 0x31));
      }
}

// Adds up squared differences for 16 runs at once, one run per lane of s0 to s3. Every pass reads
// the same lanes, so `runs` sets only how many passes are made, and the result is a sum over all
// passes that serves to keep the work alive, not a distance to rank by.
double sums_of_lanes(const double* lanes, const double* ref, int h, int w, int runs) {
  __m256d total = _mm256_setzero_pd();
  for (int s = 0; s + kLaneRuns <= runs; s += kLaneRuns) {
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    for (int i = 0; i < h; ++i)
      for (int j = 0; j < w; ++j) {
        // Blocks are column-major, so element (i, j) is number j * h + i, and with rows outer the
        // inner loop jumps h * 16 doubles at a time.
        const double* at = lanes + (j * h + i) * kLaneRuns;
        const __m256d r = _mm256_broadcast_sd(ref + j * h + i);
        __m256d d = _mm256_sub_pd(r, _mm256_loadu_pd(at));
        s0 = _mm256_add_pd(s0, _mm256_mul_pd(d, d));
        d = _mm256_sub_pd(r, _mm256_loadu_pd(at + 4));
        s1 = _mm256_add_pd(s1, _mm256_mul_pd(d, d));
        d = _mm256_sub_pd(r, _mm256_loadu_pd(at + 8));
        s2 = _mm256_add_pd(s2, _mm256_mul_pd(d, d));
        d = _mm256_sub_pd(r, _mm256_loadu_pd(at + 12));
        s3 = _mm256_add_pd(s3, _mm256_mul_pd(d, d));
      }
    total = _mm256_add_pd(total, _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)));
  }
  double t[4];
  _mm256_storeu_pd(t, total);
  return (t[0] + t[1]) + (t[2] + t[3]);
}
PATCHMEX_AVX2_END
#endif

double read_plain(const double* x, std::size_t n) {
  double s[8] = {};
  std::size_t i = 0;
  // Eight separate sums for the same reason as on the AVX2 path; the compiler may not regroup
  // floating-point additions by itself under strict rules.
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) s[k] += x[i + static_cast<std::size_t>(k)];
  double t = 0;
  for (double v : s) t += v;
  for (; i < n; ++i) t += x[i];
  return t;
}

double read_once(const double* x, std::size_t n) {
#ifdef PATCHMEX_AVX2_PATH
  // The compiled-in AVX2 code runs only when the path in use is avx2, so a forced plain path or a
  // processor without it gets the plain loop.
  if (dispatch::chosen() == dispatch::Path::avx2) return read_avx2(x, n);
#endif
  return read_plain(x, n);
}

}  // namespace

// `sets` must not be empty, since the first call reads sets[0]. The contender copies the lists of
// pointers but not the arrays, so their owner has to outlive the race.
void add_entry(std::vector<Contender>& cs, Entry entry, int nlhs,
               const std::vector<std::vector<const mxArray*>>& sets,
               const std::vector<std::vector<int>>& outputs) {
  cs.push_back({"entry, called directly", [=, turn = Rotation(sets.size())]() mutable {
                  std::vector<mxArray*> plhs(static_cast<std::size_t>(nlhs), nullptr);
                  const std::vector<const mxArray*>& inputs = sets[turn()];
                  // begin_call() and end_call() bracket the entry as a host call would, and the
                  // arrays end_call() hands back are destroyed inside the timed call, so repeated
                  // calls do not pile up outputs.
                  standin::begin_call();
                  entry(nlhs, plhs.data(), static_cast<int>(inputs.size()),
                        const_cast<const mxArray**>(inputs.data()));
                  for (mxArray* a : standin::end_call()) standin::destroy(a);
                }});
  // Creates and destroys double arrays of the extents in `outputs` with no kernel in between. The
  // extents must match what the entry creates for the two rows to be comparable.
  cs.push_back({"the host's part alone", [=] {
                  standin::begin_call();
                  for (const std::vector<int>& e : outputs)
                    keep(mxCreateNumericArray_700(static_cast<int>(e.size()), e.data(),
                                                  mxDOUBLE_CLASS, mxREAL));
                  for (mxArray* a : standin::end_call()) standin::destroy(a);
                }});
}

namespace {

// One input of a case, as plain buffers and as the module's arrays.
struct Input {
  Values ref, other;
  Inputs arrays;
  // Borrowed from `arrays`, in argument order; valid as long as those shared arrays live, even if
  // the Input itself is moved.
  std::vector<const mxArray*> raw;
};

// kDistinct random inputs: a b x b block and `other` of `dims`, N2, tau_match 0.
std::vector<Input> inputs_of(int b, const std::vector<std::size_t>& dims, int n2) {
  std::size_t count = 1;
  for (std::size_t d : dims) count *= d;
  const auto n = std::make_shared<Array>(Array::scalar(n2));
  const auto tau = std::make_shared<Array>(Array::scalar(0));
  std::vector<Input> in(kDistinct);
  for (std::size_t k = 0; k < kDistinct; ++k) {
    // Seeds 2k + 1 and 2k + 2 never repeat: input 0 uses 1 and 2, input 63 uses 127 and 128. No
    // block or stack therefore shares its random sequence with another.
    const auto seed = static_cast<unsigned>(2 * k);
    in[k].ref = noise(static_cast<std::size_t>(b * b), seed + 1);
    in[k].other = noise(count, seed + 2);
    in[k].arrays = {
        std::make_shared<Array>(Array::matrix(std::size_t(b), std::size_t(b), in[k].ref)),
        std::make_shared<Array>(Array::doubles(dims, in[k].other)), n, tau};
    for (const auto& a : in[k].arrays) in[k].raw.push_back(a->get());
  }
  return in;
}

// The ranking alone: a scored list (of each input in turn) copied back into
// the module's list, then ranked; and the copy alone.
template <class Score>
void add_ranking(std::vector<Contender>& cs, const Score& score, ranking::CandidateList& list,
                 int n2) {
  auto scored = std::make_shared<std::vector<std::vector<ranking::Candidate>>>();
  for (std::size_t k = 0; k < kDistinct; ++k) {
    // Scoring runs here, ahead of the race, and leaves its result in `list`; it has to be saved
    // before the next input overwrites it.
    score(k);
    scored->emplace_back(list.begin(), list.end());
  }
  // A pointer, because capturing the reference with [=] would copy the whole list, and the
  // contenders would then work on their own copy instead of the kernel's.
  ranking::CandidateList* to = &list;
  cs.push_back({"copy of the scored list", [=, turn = Rotation()]() mutable {
                  const auto& from = (*scored)[turn()];
                  // Writes through data() and leaves the list's length alone, so it relies on the
                  // length that scoring set. Inputs of one case share their extents.
                  std::copy(from.begin(), from.end(), to->data());
                  keep(to->data());
                }});
  cs.push_back({"copy of the scored list, ranking", [=, turn = Rotation()]() mutable {
                  // The list is refilled before each ranking, so no call starts from one that an
                  // earlier call has worked on. Subtracting the copy's row leaves the ranking.
                  const auto& from = (*scored)[turn()];
                  std::copy(from.begin(), from.end(), to->data());
                  keep(ranking::rank_candidates(*to, n2));
                }});
}

void add_module(std::vector<Contender>& cs, const std::string& name, int nlhs,
                const std::shared_ptr<const std::vector<Input>>& in) {
  // Shared ownership keeps the module loaded for as long as the contender exists, and keeps the
  // lambda copyable, as std::function requires.
  auto m = std::make_shared<mexcall::Module>(PATCHMEX_MATLAB_DIR, name);
  cs.push_back({"module, through the stand-in's call", [=, turn = Rotation()]() mutable {
                  mexcall::Result r = m->call(nlhs, (*in)[turn()].raw);
                  keep(r.outputs[0].get());
                }});
}

std::vector<std::vector<const mxArray*>> raw_sets(const std::vector<Input>& in) {
  std::vector<std::vector<const mxArray*>> sets;
  for (const Input& x : in) sets.push_back(x.raw);
  return sets;
}

void stackrank_pieces(int b, int d, int n2) {
  const std::size_t e = static_cast<std::size_t>(b * b);
  const auto in = std::make_shared<const std::vector<Input>>(
      inputs_of(b, {std::size_t(b), std::size_t(b), std::size_t(d)}, n2));
  auto out = std::make_shared<Values>(e * static_cast<std::size_t>(n2));
  // Run before every kernel call, because interleaved contenders leave the variables pointing at
  // other inputs. With d_blk = 1 each slice of the stack is one candidate, d in all.
  const auto set = [=](std::size_t k) {
    stackrank::h_blk = stackrank::w_blk = stackrank::h_array = stackrank::w_array = b;
    stackrank::d_blk = 1;
    stackrank::d_array = d;
    stackrank::ref_blk = (*in)[k].ref.data();
    stackrank::array3D_in = (*in)[k].other.data();
    stackrank::array3D_out = out->data();
    stackrank::N2 = n2;
  };
  const std::size_t size = e * static_cast<std::size_t>(d);
  std::vector<Contender> cs;
  cs.push_back(floor_contender(static_cast<long>(e) * d));
  cs.push_back({"the stack read once", [=, turn = Rotation()]() mutable {
                  keep(read_once((*in)[turn()].other.data(), size));
                }});
#ifdef PATCHMEX_AVX2_PATH
  if (dispatch::chosen() == dispatch::Path::avx2) {
    // Lanes of 16 runs at a time, in a buffer that stays in the first-level
    // cache (8 KiB at 8 x 8).
    auto lanes = std::make_shared<Values>(e * kLaneRuns);
    cs.push_back({"filling the lanes alone", [=, turn = Rotation()]() mutable {
                    fill_lanes((*in)[turn()].other.data(), static_cast<std::ptrdiff_t>(e), d,
                               lanes->data());
                    keep(lanes->data());
                  }});
    // The lanes hold whatever the filling contender last left, or their initial zeros if it has
    // not run yet; the sums do the same operations either way.
    cs.push_back({"sums from filled lanes alone", [=, turn = Rotation()]() mutable {
                    keep(sums_of_lanes(lanes->data(), (*in)[turn()].ref.data(), b, b, d));
                  }});
  }
#endif
  cs.push_back({"scoring", [=, turn = Rotation()]() mutable {
                  set(turn());
                  stackrank::score_runs();
                }});
  cs.push_back({"scoring, ranking", [=, turn = Rotation()]() mutable {
                  set(turn());
                  stackrank::array_sorting();
                }});
  add_ranking(
      cs,
      [=](std::size_t k) {
        set(k);
        stackrank::score_runs();
      },
      stackrank::patch_dist, n2);
  cs.push_back({"scoring, ranking, gather (the kernel)", [=, turn = Rotation()]() mutable {
                  set(turn());
                  stackrank::array_sorting();
                  stackrank::outputArray();
                  keep(out->data());
                }});
  add_entry(cs, stackrank_entry, 1, raw_sets(*in), {{b, b, n2}});
  add_module(cs, "stackrank", 1, in);
  race(cs);
  report("pieces of stackrank " + std::to_string(b) + "×" + std::to_string(b) + "×" +
             std::to_string(d) + ", N2 = " + std::to_string(n2) + ", random, " +
             std::to_string(kDistinct) + " distinct stacks in turn",
         cs, {});
}

void simscan_pieces(int b, int w, int n2) {
  const auto in = std::make_shared<const std::vector<Input>>(
      inputs_of(b, {std::size_t(w), std::size_t(w)}, n2));
  // One buffer for three outputs: the blocks, then n2 row and n2 column indices. For b = 8 and n2
  // = 16 it has 1056 doubles, with idx_r at 1024 and idx_c at 1040.
  auto out = std::make_shared<Values>(static_cast<std::size_t>(b * b * n2 + 2 * n2));
  const auto set = [=](std::size_t k) {
    simscan::h_blk = simscan::w_blk = b;
    simscan::h_win = simscan::w_win = w;
    simscan::ref_blk = (*in)[k].ref.data();
    simscan::search_window = (*in)[k].other.data();
    simscan::N2 = n2;
    simscan::array3D = out->data();
    simscan::idx_r = out->data() + b * b * n2;
    simscan::idx_c = simscan::idx_r + n2;
  };
  std::vector<Contender> cs;
  // A b x b block fits at w - b + 1 offsets each way: for 8 in 39 that is 32 x 32 = 1024 positions
  // of 64 elements, or 65 536 steps.
  cs.push_back(floor_contender(static_cast<long>(w - b + 1) * (w - b + 1) * b * b));
  cs.push_back({"scoring", [=, turn = Rotation()]() mutable {
                  set(turn());
                  simscan::score_positions();
                }});
  cs.push_back({"scoring, ranking", [=, turn = Rotation()]() mutable {
                  set(turn());
                  simscan::block_matching();
                }});
  add_ranking(
      cs,
      [=](std::size_t k) {
        set(k);
        simscan::score_positions();
      },
      simscan::patch_dist, n2);
  cs.push_back({"scoring, ranking, gather (the kernel)", [=, turn = Rotation()]() mutable {
                  set(turn());
                  simscan::block_matching();
                  simscan::outputArray();
                  keep(out->data());
                }});
  // Three extents for three outputs, matching nlhs, so that the host's part is timed on as many
  // arrays as the entry is asked for.
  add_entry(cs, simscan_entry, 3, raw_sets(*in), {{b, b, n2}, {1, 1, n2}, {1, 1, n2}});
  add_module(cs, "simscan", 3, in);
  race(cs);
  report("pieces of simscan " + std::to_string(b) + "×" + std::to_string(b) + " in " +
             std::to_string(w) + "×" + std::to_string(w) + ", N2 = " + std::to_string(n2) +
             ", random, " + std::to_string(kDistinct) + " distinct windows in turn",
         cs, {});
}

}  // namespace

// N2 = 16 stays below the number of candidates in each case; the fewest are 200 slices for
// stackrank and 20 x 20 = 400 positions for simscan.
void bench_pieces() {
  stackrank_pieces(8, 1000, 16);
  stackrank_pieces(8, 200, 16);
  simscan_pieces(8, 39, 16);
  simscan_pieces(4, 23, 16);
  simscan_pieces(16, 64, 16);
}

}  // namespace bench
