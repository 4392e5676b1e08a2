// [R, C, D] = simgroup(X, r, c, blocksize, radius, N2 [, threads])
#include "simgroup/simgroup.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/entry.h"
#include "host/mex.h"
#include "matching/matching.h"
#include "ranking/ranking.h"
#include "workers/workers.h"

namespace simgroup {

dispatch::Path scoring_path = dispatch::chosen();

namespace {

// One list per worker, kept from call to call; released at unload. Each on a
// cache line of its own: the workers write their list's size at every
// reference.
// (A fixed array: a vector of these would need the aligned operator new,
// newer than the oldest host's C++ runtime.)
struct alignas(64) WorkerList {
  ranking::CandidateList list;
};
WorkerList lists[workers::kMostWorkers];

// The distance as stored in D: exact, but every NaN one pattern, whatever NaN
// the sums of a path or a processor made.
double stored_distance(float d) {
  if (d != d) {
    constexpr std::uint64_t kDefaultNaN = 0xFFF8000000000000u;
    double nan;
    std::memcpy(&nan, &kDefaultNaN, sizeof nan);
    return nan;
  }
  return static_cast<double>(d);
}

struct Job {
  const double* X;
  std::int32_t h_x, w_x, h_blk, w_blk, rho_r, rho_c;
  const double* r;
  const double* c;
  std::int32_t n;
  double* R;
  double* C;
  double* D;
};

// Elements of the largest reference copied (32 KiB).
constexpr std::int64_t kCopiedReference = 4096;

void match(const Job& job, ranking::CandidateList& list, std::int64_t g) {
  const auto r_g = static_cast<std::int32_t>(job.r[g]), c_g = static_cast<std::int32_t>(job.c[g]);
  const Window win =
      window_of(job.h_x, job.w_x, job.h_blk, job.w_blk, job.rho_r, job.rho_c, r_g, c_g);
  const std::ptrdiff_t column = job.h_x;
  // A small reference is scored from a copy of its own (on this worker's
  // stack): read in place, its columns would share the first-level cache's
  // sets with the window's wherever X's columns lie a multiple of 4 KiB apart.
  double own[kCopiedReference];
  matching::View block{job.X + r_g + c_g * column, column, job.h_blk, job.w_blk};
  if (std::int64_t{job.h_blk} * job.w_blk <= kCopiedReference) {
    for (std::int32_t l = 0; l < job.w_blk; ++l)
      std::memcpy(own + std::ptrdiff_t{l} * job.h_blk, block.data + l * column,
                  static_cast<std::size_t>(job.h_blk) * sizeof(double));
    block = {own, job.h_blk, job.h_blk, job.w_blk};
  }
  const matching::View window{job.X + win.r0 + win.c0 * column, column, win.h, win.w};
  matching::score_positions(block, window, scoring_path, list);
  // n is at most the window's candidates: the ranking keeps it.
  const std::int32_t n = ranking::rank_candidates(list, job.n);
  // 64-bit offsets: the outputs may hold 2^31 elements or more.
  const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(g) * job.n;
  const auto height = static_cast<std::uint32_t>(win.h);
  for (std::int32_t k = 0; k < n; ++k) {
    const ranking::Candidate& e = list[static_cast<std::size_t>(k)];
    job.R[at + k] = static_cast<double>(win.r0 + static_cast<std::int32_t>(e.second % height));
    if (job.C != nullptr)
      job.C[at + k] = static_cast<double>(win.c0 + static_cast<std::int32_t>(e.second / height));
    if (job.D != nullptr) job.D[at + k] = stored_distance(e.first);
  }
}

void match_run(void* context, std::int32_t worker, std::int64_t first, std::int64_t last) {
  const Job& job = *static_cast<const Job*>(context);
  ranking::CandidateList& list = lists[static_cast<std::size_t>(worker)].list;
  for (std::int64_t g = first; g < last; ++g) match(job, list, g);
}

}  // namespace

Window window_of(std::int32_t h_x, std::int32_t w_x, std::int32_t h_blk, std::int32_t w_blk,
                 std::int32_t rho_r, std::int32_t rho_c, std::int32_t r_g, std::int32_t c_g) {
  const std::int64_t r0 = std::max<std::int64_t>(0, std::int64_t{r_g} - rho_r);
  const std::int64_t r1 =
      std::min<std::int64_t>(std::int64_t{h_x} - h_blk, std::int64_t{r_g} + rho_r);
  const std::int64_t c0 = std::max<std::int64_t>(0, std::int64_t{c_g} - rho_c);
  const std::int64_t c1 =
      std::min<std::int64_t>(std::int64_t{w_x} - w_blk, std::int64_t{c_g} + rho_c);
  // Inside X: every value below 2^31.
  return {static_cast<std::int32_t>(r0), static_cast<std::int32_t>(c0),
          static_cast<std::int32_t>(r1 - r0 + h_blk), static_cast<std::int32_t>(c1 - c0 + w_blk)};
}

void reserve_lists(std::int32_t workers, std::size_t count) {
  for (std::int32_t k = 0; k < workers; ++k) {
    ranking::CandidateList& list = lists[static_cast<std::size_t>(k)].list;
    list.extend_to(count);
    list.clear();
  }
}

std::int32_t group_matching(const double* X, std::int32_t h_x, std::int32_t w_x, std::int32_t h_blk,
                            std::int32_t w_blk, std::int32_t rho_r, std::int32_t rho_c,
                            const double* r, const double* c, std::int64_t G, std::int32_t n,
                            double* R, double* C, double* D, std::int32_t threads) {
  if (G <= 0) return 0;
  const std::int32_t workers =
      static_cast<std::int32_t>(std::min<std::int64_t>({threads, G, workers::kMostWorkers}));
  std::int64_t most = 0;
  for (std::int64_t g = 0; g < G; ++g) {
    const Window win = window_of(h_x, w_x, h_blk, w_blk, rho_r, rho_c,
                                 static_cast<std::int32_t>(r[g]), static_cast<std::int32_t>(c[g]));
    most = std::max(most, candidates(win, h_blk, w_blk));
  }
  reserve_lists(std::max(workers, 1), static_cast<std::size_t>(most));
  Job job{X, h_x, w_x, h_blk, w_blk, rho_r, rho_c, r, c, n, R, C, D};
  return workers::run(workers, G, match_run, &job);
}

}  // namespace simgroup

namespace {

enum Input { kX, kRows, kCols, kBlockSize, kRadius, kN2, kThreads, kInputCount };
enum Output { kR, kC, kD, kOutputCount };

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != kInputCount - 1 && nrhs != kInputCount)
    mexErrMsgTxt("Invalid number of input arguments.");
  entry::require_outputs(nlhs, kOutputCount);

  const mxArray* x = prhs[kX];
  const entry::Extents ex = entry::image_extents(x);

  const auto blk = entry::read_axis_values(prhs[kBlockSize], 1.0, "Invalid block size.");
  const std::int32_t h_blk = blk[0], w_blk = blk[1];
  if (h_blk > ex.h || w_blk > ex.w) mexErrMsgTxt("Block size too large.");

  // The outputs have a column per reference.
  const std::int32_t G = entry::position_count(prhs[kRows], prhs[kCols],
                                               "r and c must hold one value for each reference.",
                                               "Too many references.");

  const auto rho = entry::read_axis_values(prhs[kRadius], 0.0, "Invalid radius.");
  const std::int32_t N2 =
      entry::read_whole_scalar(prhs[kN2], 1.0, "N2 must be a whole number of at least 1.");
  const std::int64_t threads =
      nrhs == kInputCount
          ? entry::read_whole_scalar(prhs[kThreads], 1.0,
                                     "threads must be a whole number of at least 1.")
          : workers::default_count();

  // Every reference inside X, every window addressable by 32-bit positions;
  // the count is the smallest window's, and the lists take the largest.
  const double* r = mxGetPr(prhs[kRows]);
  const double* c = mxGetPr(prhs[kCols]);
  std::int64_t fewest = N2, most = 0;
  for (std::int32_t g = 0; g < G; ++g) {
    if (!entry::fits_offset(r[g], h_blk, ex.h) || !entry::fits_offset(c[g], w_blk, ex.w))
      entry::fail_at("Reference ", std::int64_t{g} + 1, " does not fit in X.");
    const simgroup::Window win =
        simgroup::window_of(ex.h, ex.w, h_blk, w_blk, rho[0], rho[1],
                            static_cast<std::int32_t>(r[g]), static_cast<std::int32_t>(c[g]));
    if (!entry::fits_extent(win.elements())) mexErrMsgTxt("Search window too large.");
    const std::int64_t count = simgroup::candidates(win, h_blk, w_blk);
    fewest = std::min(fewest, count);
    most = std::max(most, count);
  }
  const auto n = static_cast<std::int32_t>(fewest);
  const auto workers = static_cast<std::int32_t>(
      std::min<std::int64_t>({threads, std::max<std::int64_t>(G, 1), workers::kMostWorkers}));
  // Before any output exists: the workers allocate nothing.
  simgroup::reserve_lists(workers, static_cast<std::size_t>(most));

  plhs[kR] = mxCreateDoubleMatrix_700(n, G, mxREAL);
  double* outputs[kOutputCount] = {mxGetPr(plhs[kR]), nullptr, nullptr};
  for (int slot = kC; slot < nlhs; ++slot) {
    plhs[slot] = mxCreateDoubleMatrix_700(n, G, mxREAL);
    outputs[slot] = mxGetPr(plhs[slot]);
  }
  simgroup::group_matching(mxGetPr(x), ex.h, ex.w, h_blk, w_blk, rho[0], rho[1], r, c, G, n,
                           outputs[kR], outputs[kC], outputs[kD], workers);
}
