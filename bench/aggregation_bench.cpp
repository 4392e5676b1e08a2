// tilemerge and tileadd through the stand-in host, against the literal loops
// writing into the same fresh output; beside tilestrip on the same grid (the
// same bytes moved the other way) and reading T once.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.h"
#include "dispatch/path.h"
#include "host/standin/mexcall.h"
#include "tests/reference.h"

namespace bench {

namespace {

using mexcall::Array;

// A literal loop writing into outputs as the module's.
template <class Loop>
Contender literal(const std::string& name, std::size_t h, std::size_t w, bool coverage, Loop loop) {
  return fresh_output(name, {h, w}, coverage, loop);
}

// Reading T once: a sum of all its elements, four lanes at a time where the
// processor has them, with four independent sums. No merge can read less.
#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN
double sum_avx2(const double* t, std::size_t n) {
  __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
  std::size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    s0 = _mm256_add_pd(s0, _mm256_loadu_pd(t + k));
    s1 = _mm256_add_pd(s1, _mm256_loadu_pd(t + k + 4));
    s2 = _mm256_add_pd(s2, _mm256_loadu_pd(t + k + 8));
    s3 = _mm256_add_pd(s3, _mm256_loadu_pd(t + k + 12));
  }
  double lanes[4];
  _mm256_storeu_pd(lanes, _mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)));
  double sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
  for (; k < n; ++k) sum += t[k];
  return sum;
}
PATCHMEX_AVX2_END
#endif

double sum_plain(const double* t, std::size_t n) {
  double s[4] = {0, 0, 0, 0};
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4)
    for (int l = 0; l < 4; ++l) s[l] += t[k + static_cast<std::size_t>(l)];
  for (; k < n; ++k) s[0] += t[k];
  return (s[0] + s[1]) + (s[2] + s[3]);
}

double sum_all(const double* t, std::size_t n) {
#ifdef PATCHMEX_AVX2_PATH
  if (dispatch::available(dispatch::Path::avx2)) return sum_avx2(t, n);
#endif
  return sum_plain(t, n);
}

std::string chosen(const std::string& module) {
  return module + " (" + dispatch::name(dispatch::chosen()) + ")";
}

std::string grid_title(const char* what, int h, int b, int step) {
  return std::string(what) + " " + std::to_string(h) + "×" + std::to_string(h) + ", blocks " +
         std::to_string(b) + "×" + std::to_string(b) + ", step " + std::to_string(step);
}

// Both modules on the blocks of a grid (h x h, b x b blocks, step): tilemerge
// from T, tileadd from T as a stack at the grid's positions, the two literal
// loops, tilestrip making T from X; optionally reading T once.
void bench_grid(int h, int b, int step, bool with_tileadd, bool with_read) {
  const std::size_t hs = static_cast<std::size_t>(h);
  const int across = (h - b) / step + 1;
  const std::size_t blocks = static_cast<std::size_t>(across) * static_cast<std::size_t>(across);
  const std::size_t elems = static_cast<std::size_t>(b * b);
  const ArrayPtr x = shared(Array::matrix(hs, hs, noise(hs * hs, 7)));
  const ArrayPtr size = shared(Array::row({double(h), double(h)}));
  const ArrayPtr blk = shared(Array::row({double(b), double(b)}));
  const ArrayPtr st = shared(Array::row({double(step), double(step)}));
  const ArrayPtr t = shared(Array::matrix(elems, blocks, noise(elems * blocks, 8)));
  Values r, c;
  for (int j = 0; j < across; ++j)
    for (int i = 0; i < across; ++i) {
      r.push_back(i * step);
      c.push_back(j * step);
    }
  const ArrayPtr stack = shared(Array::doubles(
      {static_cast<std::size_t>(b), static_cast<std::size_t>(b), blocks}, t->values()));
  const ArrayPtr rows = shared(Array::row(r)), cols = shared(Array::row(c));
  const double* tdata = mxGetPr(t->get());

  std::vector<Contender> cs;
  add_module_paths(cs, "tilemerge", 1, {t, size, blk, st}, "tilemerge");
  if (with_tileadd) add_module_paths(cs, "tileadd", 1, {stack, rows, cols, size}, "tileadd");
  cs.push_back(literal("literal grid_merge", hs, hs, false, [=](double* s, double*) {
    reference::grid_merge(tdata, h, h, 1, b, b, 1, step, step, 1, s, nullptr);
  }));
  if (with_tileadd) {
    auto pr = std::make_shared<Values>(r), pc = std::make_shared<Values>(c);
    cs.push_back(literal("literal position_add", hs, hs, false, [=](double* s, double*) {
      reference::position_add(tdata, b, b, static_cast<int>(blocks), pr->data(), pc->data(),
                              nullptr, 0, h, s, nullptr);
    }));
  }
  const mexcall::Module& strip = module("tilestrip");
  cs.push_back({"tilestrip, same grid", [=, &strip] {
                  mexcall::Result res = strip.call(1, {x.get(), blk.get(), st.get()});
                  keep(res.outputs[0].get());
                }});
  if (with_read) cs.push_back({"reading T once", [=] { keep(sum_all(tdata, elems * blocks)); }});
  race(cs);
  // tilestrip does the opposite, and reading T once bounds any merge: points
  // of reference, not other ways.
  std::vector<std::string> baselines = {"literal grid_merge"};
  if (with_tileadd) baselines.push_back("literal position_add");
  std::vector<std::string> bounds = {"tilestrip, same grid"};
  if (with_read) bounds.insert(bounds.begin(), "reading T once");
  report(grid_title(with_tileadd ? "tilemerge and tileadd" : "tilemerge", h, b, step), cs,
         baselines, bounds);
  if (with_read) ratio(cs, chosen("tilemerge"), "reading T once", "target: at most 1.3");
}

// Positions of n blocks of b x b, uniform where they fit in h x w.
void random_positions(int n, int b, int h, int w, unsigned seed, Values& r, Values& c) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> row(0, h - b), col(0, w - b);
  for (int k = 0; k < n; ++k) {
    r.push_back(row(rng));
    c.push_back(col(rng));
  }
}

// tileadd of n blocks at the given positions into h x w, against the literal
// loop; with one weight per block and the coverage when weighted.
void bench_positions(const std::string& title, int b, int h, int w, const Values& r,
                     const Values& c, const Values& weights, const char* target) {
  const int n = static_cast<int>(r.size());
  const std::size_t count = static_cast<std::size_t>(b * b) * static_cast<std::size_t>(n);
  const ArrayPtr stack = shared(Array::doubles(
      {static_cast<std::size_t>(b), static_cast<std::size_t>(b), static_cast<std::size_t>(n)},
      noise(count, 11)));
  const ArrayPtr rows = shared(Array::row(r)), cols = shared(Array::row(c));
  const ArrayPtr size = shared(Array::row({double(h), double(w)}));
  const bool weighted = !weights.empty();
  std::vector<ArrayPtr> inputs = {stack, rows, cols, size};
  if (weighted) inputs.push_back(shared(Array::row(weights)));
  const int nlhs = weighted ? 2 : 1;
  std::vector<Contender> cs;
  add_module_paths(cs, "tileadd", nlhs, inputs, "tileadd");
  const double* bdata = mxGetPr(stack->get());
  auto pr = std::make_shared<Values>(r), pc = std::make_shared<Values>(c);
  auto pw = std::make_shared<Values>(weights);
  cs.push_back(literal("literal position_add", static_cast<std::size_t>(h),
                       static_cast<std::size_t>(w), weighted, [=](double* s, double* cover) {
                         reference::position_add(bdata, b, b, n, pr->data(), pc->data(),
                                                 pw->empty() ? nullptr : pw->data(),
                                                 static_cast<int>(pw->size()), h, s, cover);
                       }));
  race(cs);
  report(title, cs, {"literal position_add"});
  ratio(cs, "literal position_add", chosen("tileadd"), target);
}

}  // namespace

void aggregation(const Wanted& wanted) {
  if (wanted("tilemerge") || wanted("tileadd")) {
    bench_grid(256, 8, 3, true, false);
    bench_grid(256, 8, 1, true, false);
  }
  if (wanted("tilemerge")) bench_grid(512, 8, 1, false, true);
  if (wanted("tileadd")) {
    Values r, c;
    random_positions(1000, 8, 256, 256, 12, r, c);
    bench_positions("tileadd 8×8, random positions: 1000 blocks in 256×256", 8, 256, 256, r, c, {},
                    "target: at least 1.25");
    // The demo's shape: one grid column of 128 groups (grid step 4), each of
    // 200 blocks of 5×5 from the 35×35 window around its reference, one
    // weight per group; S and C.
    Values gr, gc, gw;
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> weight(0.01, 0.2);
    for (int g = 0; g < 128; ++g) {
      const int ref = 4 * g, col = 256;
      const int r0 = std::max(0, ref - 15), r1 = std::min(512 - 5, ref + 15);
      std::uniform_int_distribution<int> row(r0, r1), across(col - 15, col + 15);
      const double w = weight(rng);
      for (int k = 0; k < 200; ++k) {
        gr.push_back(row(rng));
        gc.push_back(across(rng));
        gw.push_back(w);
      }
    }
    bench_positions(
        "tileadd 5×5, the demo's shape: 128 groups of 200 blocks in 512×512, weights, S and C", 5,
        512, 512, gr, gc, gw, "target: at least 1.2");
  }
}

}  // namespace bench
