// Benchmarks of the shipped modules, called through the stand-in host, each
// against what a user would use instead, all timed in the same process.
//
// Contenders of a case run in interleaved rounds: in each round every
// contender runs one batch of calls, in a new seeded order each round, and a
// contender's time is the median of its rounds. A slower or faster
// phase of the machine then falls on every contender alike, so the ratios
// hold from run to run even where the absolute times do not.
//
// Pin it to one idle core for steady figures: taskset -c 13 build/bench/patchmex_bench
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef PATCHMEX_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

#include "bench/bench.h"
#include "bench/pieces.h"
#include "dispatch/path.h"
#include "host/standin/mexcall.h"
#include "tests/reference.h"

// The shared helpers of bench.h first, then this file's cases.
namespace bench {

using mexcall::Array;

// ---------------------------------------------------------------- modules

// A temporary folder, removed when the program ends.
struct PlainCopies {
  std::filesystem::path dir;
  PlainCopies() {
    std::string templ = (std::filesystem::temp_directory_path() / "patchmex_bench.XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    dir = templ;
  }
  ~PlainCopies() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

// The shipped module, or a copy of it loaded with the plain path forced: the
// path is chosen when a module is loaded, and loading the same file twice
// would give the same module.
const mexcall::Module& module(const std::string& name, dispatch::Path path) {
  static std::map<std::string, std::unique_ptr<mexcall::Module>> loaded;
  const std::string key = name + "/" + dispatch::name(path);
  std::unique_ptr<mexcall::Module>& m = loaded[key];
  if (m) return *m;
  if (path == dispatch::Path::plain) {
    // A folder of this process's own: a copy rewritten in place while
    // another process has it mapped would change that one's code under it.
    static const PlainCopies copies;
    const std::filesystem::path& dir = copies.dir;
    std::filesystem::copy_file(std::string(PATCHMEX_MATLAB_DIR) + "/" + name + ".mexa64",
                               dir / (name + ".mexa64"),
                               std::filesystem::copy_options::overwrite_existing);
    setenv("PATCHMEX_FORCE_SCALAR", "1", 1);
    m = std::make_unique<mexcall::Module>(dir.string(), name);
    unsetenv("PATCHMEX_FORCE_SCALAR");
  } else {
    m = std::make_unique<mexcall::Module>(PATCHMEX_MATLAB_DIR, name);
  }
  return *m;
}

// One contender per path of module `name`, each making the same calls: the
// chosen path, and the plain one when it differs.
void add_module_paths(std::vector<Contender>& cs, const std::string& name, int nlhs,
                      const std::vector<Inputs>& sets, const std::string& label) {
  std::vector<dispatch::Path> paths = {dispatch::chosen()};
  if (paths[0] != dispatch::Path::plain) paths.push_back(dispatch::Path::plain);
  // The inputs are captured with the calls, so they live as long as these.
  auto raw = std::make_shared<std::vector<std::vector<const mxArray*>>>();
  for (const Inputs& set : sets) {
    raw->emplace_back();
    for (const auto& a : set) raw->back().push_back(a->get());
  }
  for (dispatch::Path p : paths) {
    const mexcall::Module& m = module(name, p);
    cs.push_back({label + " (" + dispatch::name(p) + ")",
                  [&m, nlhs, sets, raw, turn = Rotation(sets.size())]() mutable {
                    mexcall::Result r = m.call(nlhs, (*raw)[turn()]);
                    keep(r.outputs[0].get());
                  }});
  }
}

void add_module_paths(std::vector<Contender>& cs, const std::string& name, int nlhs,
                      const Inputs& inputs, const std::string& label) {
  add_module_paths(cs, name, nlhs, std::vector<Inputs>{inputs}, label);
}

Contender fresh_output(const std::string& name, const std::vector<std::size_t>& dims, bool second,
                       std::function<void(double*, double*)> loop) {
  return {name, [=] {
            standin::begin_call();
            mxArray* a = standin::create(standin::ClassId::Double, dims);
            mxArray* b = second ? standin::create(standin::ClassId::Double, dims) : nullptr;
            loop(mxGetPr(a), b == nullptr ? nullptr : mxGetPr(b));
            keep(mxGetPr(a));
            for (mxArray* x : standin::end_call()) standin::destroy(x);
          }};
}

}  // namespace bench

namespace {

using bench::add_module_paths;
using bench::Contender;
using bench::keep;
using bench::module;
using bench::noise;
using bench::picture;
using bench::race;
using bench::report;
using bench::Values;
using mexcall::Array;

// ---------------------------------------------------------------- simscan

struct ScanCase {
  int b, w, n2;
  bool image;
};

std::string label(const ScanCase& c) {
  return "simscan " + std::to_string(c.b) + "×" + std::to_string(c.b) + " in " +
         std::to_string(c.w) + "×" + std::to_string(c.w) + ", N2 = " + std::to_string(c.n2) +
         (c.image ? ", picture" : ", random") + ", " + std::to_string(bench::kDistinct) +
         " distinct windows in turn";
}

// One input of a matching case: a block and what it is matched against.
struct Pair {
  Values ref, other;
};

// kDistinct pairs: random ones, or windows of a 512 x 512 picture at
// scattered places, each with the block at its centre, as block matching
// takes them.
std::vector<Pair> scan_inputs(const ScanCase& c) {
  std::vector<Pair> pairs;
  const int side = 512;
  const Values pic = c.image ? picture(side, side, 2) : Values();
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> at(0, side - c.w);
  for (std::size_t k = 0; k < bench::kDistinct; ++k) {
    const auto seed = static_cast<unsigned>(2 * k);
    if (c.image) {
      const int i = at(rng), j = at(rng), centre = (c.w - c.b) / 2;
      pairs.push_back({bench::block_of(pic, side, i + centre, j + centre, c.b, c.b),
                       bench::block_of(pic, side, i, j, c.w, c.w)});
    } else {
      pairs.push_back({noise(static_cast<std::size_t>(c.b * c.b), seed + 1),
                       noise(static_cast<std::size_t>(c.w * c.w), seed + 2)});
    }
  }
  return pairs;
}

// The module's inputs for each pair: ref, the window or stack of `dims`, N2, tau_match 0.
std::vector<bench::Inputs> module_inputs(const std::vector<Pair>& pairs, int b,
                                         const std::vector<std::size_t>& dims, int n2) {
  const auto n = std::make_shared<Array>(Array::scalar(n2));
  const auto tau = std::make_shared<Array>(Array::scalar(0));
  std::vector<bench::Inputs> sets;
  for (const Pair& p : pairs)
    sets.push_back({std::make_shared<Array>(Array::matrix(std::size_t(b), std::size_t(b), p.ref)),
                    std::make_shared<Array>(Array::doubles(dims, p.other)), n, tau});
  return sets;
}

// The full job done plainly: every distance by the literal loop, a partial
// sort for the best N2, their blocks gathered.
void literal_scan(const Values& ref, const Values& win, const ScanCase& c, Values& blocks) {
  const std::vector<float> d =
      reference::window_distances(ref.data(), c.b, c.b, win.data(), c.w, c.w);
  const int across = c.w - c.b + 1;
  std::vector<std::pair<float, int>> all(d.size());
  for (std::size_t k = 0; k < d.size(); ++k) all[k] = {d[k], static_cast<int>(k)};
  const int n = std::min<int>(c.n2, static_cast<int>(all.size()));
  std::partial_sort(all.begin(), all.begin() + n, all.end());
  for (int r = 0; r < n; ++r) {
    const int i = all[r].second / across, j = all[r].second % across;
    for (int l = 0; l < c.b; ++l)
      std::copy_n(&win[static_cast<std::size_t>(i + (j + l) * c.w)], c.b,
                  &blocks[static_cast<std::size_t>((r * c.b + l) * c.b)]);
  }
}

void bench_simscan(const ScanCase& c) {
  const auto pairs = std::make_shared<const std::vector<Pair>>(scan_inputs(c));
  auto blocks = std::make_shared<Values>(static_cast<std::size_t>(c.b * c.b * c.n2));

  std::vector<Contender> cs;
  cs.push_back({"literal loop", [=, turn = bench::Rotation()]() mutable {
                  const Pair& p = (*pairs)[turn()];
                  literal_scan(p.ref, p.other, c, *blocks);
                  keep(blocks->data());
                }});
  add_module_paths(cs, "simscan", 3,
                   module_inputs(*pairs, c.b, {std::size_t(c.w), std::size_t(c.w)}, c.n2));
#ifdef PATCHMEX_BENCH_OPENCV
  {
    // cv::Mat is row-major: the transposes hold the same pixels.
    auto mats = std::make_shared<std::vector<std::pair<cv::Mat, cv::Mat>>>();
    for (const Pair& p : *pairs) {
      cv::Mat win32, ref32;
      cv::Mat(c.w, c.w, CV_64F, const_cast<double*>(p.other.data())).convertTo(win32, CV_32F);
      cv::Mat(c.b, c.b, CV_64F, const_cast<double*>(p.ref.data())).convertTo(ref32, CV_32F);
      mats->emplace_back(win32, ref32);
    }
    auto result = std::make_shared<cv::Mat>();
    auto order = std::make_shared<std::vector<std::pair<float, int>>>();
    cs.push_back({"OpenCV", [=, turn = bench::Rotation()]() mutable {
                    const std::size_t k = turn();
                    const Values& win = (*pairs)[k].other;
                    cv::matchTemplate((*mats)[k].first, (*mats)[k].second, *result, cv::TM_SQDIFF);
                    order->clear();
                    for (int y = 0; y < result->rows; ++y)
                      for (int x = 0; x < result->cols; ++x)
                        order->emplace_back(result->at<float>(y, x), y * result->cols + x);
                    const int n = std::min<int>(c.n2, static_cast<int>(order->size()));
                    std::partial_sort(order->begin(), order->begin() + n, order->end());
                    const int across = result->cols;
                    for (int r = 0; r < n; ++r) {
                      const int j = (*order)[r].second / across, i = (*order)[r].second % across;
                      for (int l = 0; l < c.b; ++l)
                        std::copy_n(&win[static_cast<std::size_t>(i + (j + l) * c.w)], c.b,
                                    &(*blocks)[static_cast<std::size_t>((r * c.b + l) * c.b)]);
                    }
                    keep(blocks->data());
                  }});
  }
#endif
  cs.push_back(
      bench::floor_contender(static_cast<long>(c.w - c.b + 1) * (c.w - c.b + 1) * c.b * c.b));
  bench::race(cs);
  bench::report(label(c), cs, {"literal loop", "OpenCV"});
}

// ---------------------------------------------------------------- stackrank

struct StackCase {
  int b, d, n2;
  bool image;
};

void literal_rank(const Values& ref, const Values& stack, const StackCase& c, Values& out) {
  const std::vector<float> d = reference::stack_distances(ref.data(), c.b, c.b, stack.data(), c.d);
  std::vector<std::pair<float, int>> all(d.size());
  for (std::size_t k = 0; k < d.size(); ++k) all[k] = {d[k], static_cast<int>(k)};
  const int n = std::min<int>(c.n2, static_cast<int>(all.size()));
  std::partial_sort(all.begin(), all.begin() + n, all.end());
  const std::size_t e = static_cast<std::size_t>(c.b * c.b);
  for (int k = 0; k < n; ++k)
    std::copy_n(&stack[static_cast<std::size_t>(all[k].second) * e], e,
                &out[static_cast<std::size_t>(k) * e]);
}

// kDistinct stacks with their references: random, or blocks of a picture
// at scattered places, as a block-matching step finds them, the reference
// the first of them.
std::vector<Pair> stack_inputs(const StackCase& c) {
  const std::size_t e = static_cast<std::size_t>(c.b * c.b);
  const int side = 256;
  const Values pic = c.image ? picture(side, side, 4) : Values();
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> at(0, side - c.b);
  std::vector<Pair> pairs;
  for (std::size_t k = 0; k < bench::kDistinct; ++k) {
    Pair p;
    if (c.image) {
      for (int s = 0; s < c.d; ++s) {
        const Values blk = bench::block_of(pic, side, at(rng), at(rng), c.b, c.b);
        p.other.insert(p.other.end(), blk.begin(), blk.end());
      }
      p.ref.assign(p.other.begin(), p.other.begin() + static_cast<long>(e));
    } else {
      const auto seed = static_cast<unsigned>(2 * k);
      p.other = noise(e * static_cast<std::size_t>(c.d), seed + 4);
      p.ref = noise(e, seed + 3);
    }
    pairs.push_back(std::move(p));
  }
  return pairs;
}

void bench_stackrank(const StackCase& c) {
  const std::size_t e = static_cast<std::size_t>(c.b * c.b);
  const auto pairs = std::make_shared<const std::vector<Pair>>(stack_inputs(c));
  auto out = std::make_shared<Values>(e * static_cast<std::size_t>(c.n2));

  std::vector<Contender> cs;
  cs.push_back({"literal loop", [=, turn = bench::Rotation()]() mutable {
                  const Pair& p = (*pairs)[turn()];
                  literal_rank(p.ref, p.other, c, *out);
                  keep(out->data());
                }});
  add_module_paths(
      cs, "stackrank", 1,
      module_inputs(*pairs, c.b, {std::size_t(c.b), std::size_t(c.b), std::size_t(c.d)}, c.n2));
  cs.push_back(bench::floor_contender(static_cast<long>(e) * c.d));
  bench::race(cs);
  bench::report("stackrank " + std::to_string(c.b) + "×" + std::to_string(c.b) + "×" +
                    std::to_string(c.d) + ", N2 = " + std::to_string(c.n2) +
                    (c.image ? ", picture blocks" : ", random") + ", " +
                    std::to_string(bench::kDistinct) + " distinct stacks in turn",
                cs, {"literal loop"});
}

// ---------------------------------------------------------------- copies

// memcpy of the output's bytes into fresh memory (an array the host creates
// for each call, as for an output) and into memory touched before.
void add_memcpy(std::vector<Contender>& cs, std::size_t count) {
  auto src = std::make_shared<Values>(noise(count, 9));
  auto touched = std::make_shared<Values>(count, 1.0);
  cs.push_back({"memcpy, fresh", [=] {
                  standin::begin_call();
                  mxArray* out = standin::create(standin::ClassId::Double, {count, 1});
                  std::memcpy(mxGetPr(out), src->data(), count * sizeof(double));
                  for (mxArray* a : standin::end_call()) standin::destroy(a);
                }});
  cs.push_back({"memcpy, touched", [=] {
                  std::memcpy(touched->data(), src->data(), count * sizeof(double));
                  keep(touched->data());
                }});
}

struct TileCase {
  int h, w, b, step;
};

void bench_tilestrip(const TileCase& c) {
  const auto x = std::make_shared<Array>(
      Array::matrix(c.h, c.w, noise(static_cast<std::size_t>(c.h * c.w), 7)));
  const auto size = std::make_shared<Array>(Array::row({double(c.b), double(c.b)}));
  const auto step = std::make_shared<Array>(Array::row({double(c.step), double(c.step)}));
  const std::size_t cols =
      static_cast<std::size_t>(((c.h - c.b) / c.step + 1) * ((c.w - c.b) / c.step + 1));
  std::vector<Contender> cs;
  const mexcall::Module& m = module("tilestrip");
  cs.push_back({"module", [=, &m] {
                  mexcall::Result r = m.call(1, {x.get(), size.get(), step.get()});
                  keep(r.outputs[0].get());
                }});
  add_memcpy(cs, cols * static_cast<std::size_t>(c.b * c.b));
  bench::race(cs);
  bench::report("tilestrip " + std::to_string(c.h) + "×" + std::to_string(c.w) + ", blocks " +
                    std::to_string(c.b) + "×" + std::to_string(c.b) + ", step " +
                    std::to_string(c.step),
                cs, {}, {"memcpy, fresh", "memcpy, touched"});
}

struct ShiftCase {
  int m, n;
};

void bench_vecshift(const ShiftCase& c) {
  const std::size_t count = static_cast<std::size_t>(c.m) * static_cast<std::size_t>(c.n);
  const auto x = std::make_shared<Array>(Array::matrix(c.m, c.n, noise(count, 5)));
  const auto v = std::make_shared<Array>(Array::row(noise(static_cast<std::size_t>(c.n), 6)));
  std::vector<Contender> cs;
  add_module_paths(cs, "vecshift", 1, {x, v});
  add_memcpy(cs, count);
  bench::race(cs);
  bench::report("vecshift " + std::to_string(c.m) + "×" + std::to_string(c.n), cs, {},
                {"memcpy, fresh", "memcpy, touched"});
}

// ---------------------------------------------------------------- fixed cost

using bench::Entry;

// The entry of a loaded module, to call it as directly as a host could.
Entry entry_of(const std::string& name) {
  const std::string path = std::string(PATCHMEX_MATLAB_DIR) + "/" + name + ".mexa64";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  return handle == nullptr ? nullptr : reinterpret_cast<Entry>(dlsym(handle, "mexFunction"));
}

// A call at 1×1 does almost nothing but cross the entry. Timed three ways:
// through the stand-in's call (as the other cases), straight into the entry
// with only the host's array bookkeeping around it, and that bookkeeping alone
// (creating the outputs by the entry's host calls, and freeing them). The
// entry's own work is the difference of the last two.
void bench_fixed_cost() {
  const auto one = std::make_shared<Array>(Array::scalar(1));
  const auto zero = std::make_shared<Array>(Array::scalar(0));
  struct Module {
    std::string title;
    const char* name;
    int outputs;
    std::vector<const mxArray*> inputs;
    std::vector<std::vector<int>> output_extents;  // those the entry creates
  };
  const std::vector<Module> modules = {
      {"simscan 1×1 in 1×1",
       "simscan",
       3,
       {one->get(), one->get(), one->get(), zero->get()},
       {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
      {"stackrank 1×1×1",
       "stackrank",
       1,
       {one->get(), one->get(), one->get(), zero->get()},
       {{1, 1, 1}}},
      {"vecshift 1×1", "vecshift", 1, {one->get(), one->get()}, {{1, 1}}}};
  for (const Module& mod : modules) {
    const mexcall::Module& m = module(mod.name);
    const Entry entry = entry_of(mod.name);
    std::vector<Contender> cs;
    cs.push_back({"through the stand-in's call", [=, &m] {
                    mexcall::Result r = m.call(mod.outputs, mod.inputs);
                    keep(r.outputs[0].get());
                  }});
    bench::add_entry(cs, entry, mod.outputs, {mod.inputs}, mod.output_extents);
    bench::race(cs);
    bench::report(std::string("fixed cost: ") + mod.title, cs, {});
    std::printf("entry's own work: %.2f µs per call\n", (cs[1].seconds - cs[2].seconds) * 1e6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A name given on the command line runs only the cases whose title holds
  // it; "-NAME" every case but those.
  const std::string arg = argc > 1 ? argv[1] : "";
  const bool except = arg.size() > 1 && arg[0] == '-';
  const std::string only = except ? arg.substr(1) : arg;
  const bench::Wanted wanted = [&](const std::string& what) {
    return (what.find(only) != std::string::npos) != except;
  };
  // Arrays of 64 KiB or more always come from fresh mappings, as a host's
  // large arrays do. glibc would otherwise raise the threshold after the first
  // free, and "fresh" memory would be reused memory in some rounds only.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
#ifdef PATCHMEX_BENCH_OPENCV
  cv::setNumThreads(0);  // single-threaded, as the modules are
#endif
  std::printf("patchmex benchmarks: medians of %d interleaved rounds\n", bench::kRounds);
  bench::print_processor();
  if (wanted("simscan"))
    for (bool image : {false, true})
      for (const ScanCase& c :
           {ScanCase{8, 39, 16, image}, ScanCase{4, 23, 16, image}, ScanCase{16, 64, 16, image}})
        bench_simscan(c);
  if (wanted("stackrank"))
    for (bool image : {false, true}) bench_stackrank({8, 1000, 16, image});
  if (wanted("tilestrip"))
    for (const TileCase& c :
         {TileCase{256, 256, 8, 3}, TileCase{256, 256, 8, 1}, TileCase{512, 512, 4, 2}})
      bench_tilestrip(c);
  if (wanted("vecshift"))
    for (const ShiftCase& c : {ShiftCase{64, 16}, ShiftCase{64, 1024}, ShiftCase{1024, 1024}})
      bench_vecshift(c);
  if (wanted("pieces")) bench::bench_pieces();
  if (wanted("fixed")) bench_fixed_cost();
  bench::aggregation(wanted);
  bench::grouping(wanted);
}
