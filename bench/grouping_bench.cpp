// simgroup and tilepick through the stand-in host: simgroup's time per
// reference against a simscan call on the same window, its speed-up on more
// threads, and tilepick at simgroup's positions against the literal loop and
// tilestrip's throughput on the same image.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench.h"
#include "dispatch/path.h"
#include "host/standin/mexcall.h"
#include "simgroup/simgroup.h"
#include "simscan/simscan.h"
#include "workers/workers.h"

namespace bench {

namespace {

using mexcall::Array;

// A grid of reference blocks and the image they are in.
struct Image {
  int h;  // rows and columns
  Values x;
  Values r, c;  // 0-based grid positions, rows inner, as the demo lists them
};

// A side x side picture, mirrored at its bottom and right edges (as the demo
// pads its image) until a grid of b x b blocks at `step` ends at its last row
// and column: 513 x 513 for 5 x 5 blocks at step 4, 512 x 512 for 8 x 8.
Image grid_image(int side, int b, int step) {
  const Values pic = picture(side, side, 21);
  const int extra = (step - (side - b) % step) % step;
  Image im;
  im.h = side + extra;
  const auto mirrored = [&](int i) { return i < side ? i : 2 * (side - 1) - i; };
  for (int j = 0; j < im.h; ++j)
    for (int i = 0; i < im.h; ++i)
      im.x.push_back(pic[static_cast<std::size_t>(mirrored(i) + mirrored(j) * side)]);
  for (int j = 0; j + b <= im.h; j += step)
    for (int i = 0; i + b <= im.h; i += step) {
      im.r.push_back(i);
      im.c.push_back(j);
    }
  return im;
}

struct GroupCase {
  int side, b, radius, n2, step;
};

std::string group_title(const GroupCase& c, const Image& im) {
  return "simgroup " + std::to_string(c.b) + "×" + std::to_string(c.b) + ", radius " +
         std::to_string(c.radius) + ", N2 = " + std::to_string(c.n2) + ": " +
         std::to_string(im.r.size()) + " references (grid step " + std::to_string(c.step) +
         ") of " + std::to_string(im.h) + "×" + std::to_string(im.h);
}

// simgroup's inputs, threads last.
Inputs group_inputs(const GroupCase& c, const Image& im, int threads) {
  return {shared(Array::matrix(std::size_t(im.h), std::size_t(im.h), im.x)),
          shared(Array::row(im.r)),
          shared(Array::row(im.c)),
          shared(Array::row({double(c.b), double(c.b)})),
          shared(Array::scalar(c.radius)),
          shared(Array::scalar(c.n2)),
          shared(Array::scalar(threads))};
}

// A contender making one simgroup call with all three outputs.
Contender group_call(const std::string& name, const Inputs& in) {
  const mexcall::Module& m = module("simgroup");
  std::vector<const mxArray*> raw;
  for (const auto& a : in) raw.push_back(a->get());
  return {name, [&m, in, raw] {
            mexcall::Result r = m.call(3, raw);
            keep(r.outputs[0].get());
          }};
}

// The references simscan's contenders take in turn: drawn at random from
// the grid, each window sliced out beforehand, as a loop of simscan calls
// has them. (Every k-th reference of the grid would be all in one row.)
constexpr std::size_t kSliced = 2 * kDistinct;

struct Sliced {
  Values ref, win;
  int h_win, w_win;
  std::vector<const mxArray*> raw;
};

std::vector<Sliced> sliced_windows(const GroupCase& c, const Image& im, const Inputs& extra,
                                   std::vector<ArrayPtr>& arrays) {
  std::vector<Sliced> out;
  std::vector<std::size_t> order(im.r.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937 rng(22);
  std::shuffle(order.begin(), order.end(), rng);
  for (std::size_t k = 0; k < kSliced; ++k) {
    const std::size_t g = order[k];
    const int r = static_cast<int>(im.r[g]), col = static_cast<int>(im.c[g]);
    const int r0 = std::max(0, r - c.radius), r1 = std::min(im.h - c.b, r + c.radius);
    const int c0 = std::max(0, col - c.radius), c1 = std::min(im.h - c.b, col + c.radius);
    Sliced s;
    s.h_win = r1 - r0 + c.b;
    s.w_win = c1 - c0 + c.b;
    s.ref = block_of(im.x, im.h, r, col, c.b, c.b);
    s.win = block_of(im.x, im.h, r0, c0, s.h_win, s.w_win);
    arrays.push_back(shared(Array::matrix(std::size_t(c.b), std::size_t(c.b), s.ref)));
    s.raw.push_back(arrays.back()->get());
    arrays.push_back(shared(Array::matrix(std::size_t(s.h_win), std::size_t(s.w_win), s.win)));
    s.raw.push_back(arrays.back()->get());
    for (const auto& a : extra) s.raw.push_back(a->get());
    out.push_back(std::move(s));
  }
  return out;
}

// One thread: simgroup's time per reference against a simscan call, and
// simscan's kernel alone, on the same windows.
void bench_group(const GroupCase& c) {
  const Image im = grid_image(c.side, c.b, c.step);
  const double G = static_cast<double>(im.r.size());
  std::vector<Contender> cs;
  const std::string group = "simgroup (" + std::string(dispatch::name(dispatch::chosen())) + ")";
  cs.push_back(group_call(group, group_inputs(c, im, 1)));

  auto arrays = std::make_shared<std::vector<ArrayPtr>>();
  const Inputs extra = {shared(Array::scalar(c.n2)), shared(Array::scalar(0))};
  const auto sliced =
      std::make_shared<const std::vector<Sliced>>(sliced_windows(c, im, extra, *arrays));
  const mexcall::Module& scan = module("simscan");
  const std::string call = "simscan call, " + std::to_string(kSliced) + " windows in turn";
  cs.push_back({call, [&scan, sliced, arrays, extra, turn = Rotation(kSliced)]() mutable {
                  mexcall::Result r = scan.call(3, (*sliced)[turn()].raw);
                  keep(r.outputs[0].get());
                }});
  auto out = std::make_shared<Values>(static_cast<std::size_t>(c.b * c.b * c.n2 + 2 * c.n2));
  const std::string kernel = "simscan's kernel alone, same windows";
  cs.push_back({kernel, [=, turn = Rotation(kSliced)]() mutable {
                  const Sliced& s = (*sliced)[turn()];
                  simscan::h_blk = simscan::w_blk = c.b;
                  simscan::h_win = s.h_win;
                  simscan::w_win = s.w_win;
                  simscan::ref_blk = s.ref.data();
                  simscan::search_window = s.win.data();
                  simscan::N2 = c.n2;
                  simscan::array3D = out->data();
                  simscan::idx_r = out->data() + c.b * c.b * c.n2;
                  simscan::idx_c = simscan::idx_r + c.n2;
                  simscan::block_matching();
                  simscan::outputArray();
                  keep(out->data());
                }});
  race(cs);
  cs[0].seconds /= G;  // per reference
  // The kernel alone is no call a user makes: a point of reference.
  report(group_title(c, im) + ", 1 thread, µs per reference", cs, {call}, {kernel});
  ratio(cs, group, call, "target: at most 1.1");
}

// A register-only loop as long as about one reference: 100 000 dependent
// integer additions.
void spin(void*, std::int32_t, std::int64_t first, std::int64_t last) {
  for (std::int64_t g = first; g < last; ++g) {
    long x = 0;
    for (int n = 0; n < 1000; ++n) {
#if defined(__x86_64__)
      asm volatile(".rept 100\n\tadd $1, %0\n\t.endr" : "+r"(x));
#elif defined(__aarch64__)
      asm volatile(".rept 100\n\tadd %0, %0, #1\n\t.endr" : "+r"(x));
#else
      x = x + 100;
      keep(x);
#endif
    }
    keep(x);
  }
}

// What every worker writes: its references' columns of each output.
struct Columns {
  std::vector<double*> outputs;
  std::size_t rows;
};

void write_columns(void* context, std::int32_t, std::int64_t first, std::int64_t last) {
  const Columns& c = *static_cast<const Columns*>(context);
  const auto from = static_cast<std::size_t>(first) * c.rows;
  const auto count = static_cast<std::size_t>(last - first) * c.rows;
  for (double* out : c.outputs) std::memset(out + from, 0, count * sizeof(double));
}

// simgroup's speed-up on 1, 2, 4, ... and all T processors this process may
// run on, in the same rounds; beside it what the machine gives on as many
// threads: the register-only loop for each reference, divided among the
// workers as the references are, the outputs alone, created fresh and
// written by the workers (their page faults), and the kernel alone into
// outputs written before.
void bench_threads(const GroupCase& c) {
  const Image im = grid_image(c.side, c.b, c.step);
  const int T = workers::processors();
  const std::int64_t G = static_cast<std::int64_t>(im.r.size());
  std::vector<int> counts;
  for (int t = 1; t < T; t *= 2) counts.push_back(t);
  counts.push_back(T);
  const auto threads = [](int t) { return std::to_string(t) + (t == 1 ? " thread" : " threads"); };
  std::vector<Contender> cs;
  for (int t : counts) {
    cs.push_back(group_call("simgroup, " + threads(t), group_inputs(c, im, t)));
    cs.push_back(
        {"register-only loop, " + threads(t), [t, G] { workers::run(t, G, spin, nullptr); }});
  }
  const std::size_t rows = static_cast<std::size_t>(c.n2);
  const auto image = std::make_shared<const Image>(im);
  auto written = std::make_shared<std::vector<Values>>(3, Values(rows * image->r.size(), 1.0));
  for (int t : {1, T}) {
    cs.push_back({"the 3 outputs alone, " + threads(t), [t, G, rows] {
                    standin::begin_call();
                    Columns columns{{}, rows};
                    for (int k = 0; k < 3; ++k)
                      columns.outputs.push_back(mxGetPr(standin::create(
                          standin::ClassId::Double, {rows, static_cast<std::size_t>(G)})));
                    workers::run(t, G, write_columns, &columns);
                    for (mxArray* a : standin::end_call()) standin::destroy(a);
                  }});
    // The sources linked in: the kernel's own scaling, without the host's
    // fresh pages.
    cs.push_back(
        {"the kernel alone into outputs written before, " + threads(t), [t, G, c, image, written] {
           const Image& x = *image;
           simgroup::group_matching(x.x.data(), x.h, x.h, c.b, c.b, c.radius, c.radius, x.r.data(),
                                    x.c.data(), G, c.n2, (*written)[0].data(), (*written)[1].data(),
                                    (*written)[2].data(), t);
           keep((*written)[0].data());
         }});
  }
  race(cs);
  std::printf(
      "\n| %s, 3 outputs, on 1 to T = %d threads (the processors this process may run "
      "on) | ms | speed-up over 1 thread | speed-up ÷ threads |\n|---|---:|---:|---:|\n",
      group_title(c, im).c_str(), T);
  const std::size_t pairs = 2 * counts.size();
  for (std::size_t k = 0; k < cs.size(); ++k) {
    // Rows in pairs: 1 thread's of each kind first.
    const bool extra = k >= pairs;
    const Contender& one = extra ? cs[pairs + (k - pairs) % 2] : cs[k % 2];
    const int t = extra ? (k < pairs + 2 ? 1 : T) : counts[k / 2];
    std::printf("| %s | %.2f | %.2f | %.2f |\n", cs[k].name.c_str(), cs[k].seconds * 1e3,
                one.seconds / cs[k].seconds, one.seconds / cs[k].seconds / t);
  }
  const double group = cs[0].seconds / cs[pairs - 2].seconds;
  const double loop = cs[1].seconds / cs[pairs - 1].seconds;
  const double kernel = cs[pairs + 1].seconds / cs[pairs + 3].seconds;
  std::printf(
      "simgroup's speed-up on %d threads ÷ %d: %.2f (target: at least 0.7); the "
      "register-only loop's ÷ %d: %.2f; the kernel's alone ÷ %d: %.2f\n",
      T, T, group / T, T, loop / T, T, kernel / T);
  std::fflush(stdout);
}

// tilepick of 8 x 8 blocks at the positions simgroup returns (radius 16,
// N2 16, references at step 4 of a 512 x 512 picture), against the literal
// loop into the same fresh output; beside tilestrip's every 8 x 8 block of
// the same image (throughputs in bytes written per second) and memcpy of
// tilepick's bytes into a new array.
void bench_tilepick() {
  const GroupCase g{512, 8, 16, 16, 4};
  const Image im = grid_image(g.side, g.b, g.step);
  const Inputs in = group_inputs(g, im, workers::processors());
  std::vector<const mxArray*> raw;
  for (const auto& a : in) raw.push_back(a->get());
  mexcall::Result found = module("simgroup").call(2, raw);
  const auto r = std::make_shared<Values>(found.outputs[0].values());
  const auto c = std::make_shared<Values>(found.outputs[1].values());
  const ArrayPtr rows = shared(Array::row(*r)), cols = shared(Array::row(*c));
  const ArrayPtr x = in[0], blk = in[3];
  const ArrayPtr one = shared(Array::row({1.0, 1.0}));
  const std::size_t n = r->size(), e = static_cast<std::size_t>(g.b * g.b);
  const std::size_t strips = static_cast<std::size_t>((im.h - g.b + 1) * (im.h - g.b + 1));

  std::vector<Contender> cs;
  const mexcall::Module& pick = module("tilepick");
  cs.push_back({"tilepick", [=, &pick] {
                  mexcall::Result res = pick.call(1, {x.get(), rows.get(), cols.get(), blk.get()});
                  keep(res.outputs[0].get());
                }});
  const double* X = mxGetPr(x->get());
  const int h = im.h, b = g.b;
  cs.push_back(fresh_output("literal loop", {std::size_t(b), std::size_t(b), n}, false,
                            [=](double* B, double*) {
                              for (std::size_t k = 0; k < n; ++k) {
                                const auto i = static_cast<std::size_t>((*r)[k]);
                                const auto j = static_cast<std::size_t>((*c)[k]);
                                for (std::size_t l = 0; l < std::size_t(b); ++l)
                                  for (std::size_t q = 0; q < std::size_t(b); ++q)
                                    B[(k * std::size_t(b) + l) * std::size_t(b) + q] =
                                        X[(i + q) + (j + l) * std::size_t(h)];
                              }
                            }));
  const mexcall::Module& strip = module("tilestrip");
  cs.push_back({"tilestrip, step 1", [=, &strip] {
                  mexcall::Result res = strip.call(1, {x.get(), blk.get(), one.get()});
                  keep(res.outputs[0].get());
                }});
  const std::size_t bytes = n * e * sizeof(double);
  const auto source = std::make_shared<Values>(noise(n * e, 9));
  const std::string copy = "memcpy of as many bytes into a new array";
  cs.push_back(fresh_output(copy, {n * e}, false, [source, bytes](double* to, double*) {
    std::memcpy(to, source->data(), bytes);
  }));
  race(cs);
  const std::vector<Contender> picks(cs.begin(), cs.begin() + 2);
  report("tilepick 8×8 at simgroup's positions: " + std::to_string(n) + " blocks in " +
             std::to_string(h) + "×" + std::to_string(h) + " (radius 16, N2 16, " +
             std::to_string(im.r.size()) + " references at step 4)",
         picks, {"literal loop"});
  const double strip_bytes = static_cast<double>(strips * e * sizeof(double));
  const double gbps = static_cast<double>(bytes) / cs[0].seconds * 1e-9;
  const double strip_gbps = strip_bytes / cs[2].seconds * 1e-9;
  std::printf(
      "tilepick: %.2f GB/s written (%.0f MB); tilestrip 8×8, step 1, same image: %.2f GB/s "
      "(%.0f MB in %.0f µs); tilepick's time ÷ memcpy's: %.2f\n"
      "tilepick's throughput ÷ tilestrip's: %.2f (target: at least 0.8)\n",
      gbps, static_cast<double>(bytes) * 1e-6, strip_gbps, strip_bytes * 1e-6, cs[2].seconds * 1e6,
      cs[0].seconds / cs[3].seconds, gbps / strip_gbps);
  std::fflush(stdout);
}

}  // namespace

void grouping(const Wanted& wanted) {
  // The demo's shape: 5 x 5 blocks, radius 15, N2 200, step 4 of 512 x 512
  // padded to 513 x 513 (16 384 references).
  const GroupCase demo{512, 5, 15, 200, 4};
  if (wanted("simgroup")) {
    bench_group(demo);
    bench_group({512, 8, 16, 16, 4});
  }
  if (wanted("threads")) bench_threads(demo);
  if (wanted("tilepick")) bench_tilepick();
}

}  // namespace bench
