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

// One contender per path of module `name`, each making the same call: the
// chosen path, and the plain one when it differs.
void add_module_paths(std::vector<Contender>& cs, const std::string& name, int nlhs,
                      const std::vector<std::shared_ptr<Array>>& inputs, const std::string& label) {
  std::vector<dispatch::Path> paths = {dispatch::chosen()};
  if (paths[0] != dispatch::Path::plain) paths.push_back(dispatch::Path::plain);
  std::vector<const mxArray*> raw;
  for (const auto& a : inputs) raw.push_back(a->get());
  for (dispatch::Path p : paths) {
    const mexcall::Module& m = module(name, p);
    // The inputs are captured with the call, so they live as long as it.
    cs.push_back({label + " (" + dispatch::name(p) + ")", [&m, nlhs, inputs, raw] {
                    mexcall::Result r = m.call(nlhs, raw);
                    keep(r.outputs[0].get());
                  }});
  }
}

// ---------------------------------------------------------------- data

}  // namespace bench

namespace {

using bench::add_module_paths;
using bench::Contender;
using bench::keep;
using bench::module;
using bench::noise;
using bench::race;
using bench::report;
using bench::Values;
using mexcall::Array;

// A smooth picture plus noise, h x w, column-major, on a 0-255 scale.
Values picture(int h, int w, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> grain(0.0, 10.0);
  Values out(static_cast<std::size_t>(h) * static_cast<std::size_t>(w));
  for (int j = 0; j < w; ++j)
    for (int i = 0; i < h; ++i)
      out[static_cast<std::size_t>(i + j * h)] = 128 + 60 * std::sin(i / 7.0) * std::cos(j / 11.0) +
                                                 30 * std::sin((i + j) / 17.0) + grain(rng);
  return out;
}

// The b x b block of x (h rows) at (i, j).
Values block_of(const Values& x, int h, int b, int i, int j) {
  Values out;
  for (int l = 0; l < b; ++l)
    for (int k = 0; k < b; ++k) out.push_back(x[static_cast<std::size_t>((i + k) + (j + l) * h)]);
  return out;
}

// ---------------------------------------------------------------- simscan

struct ScanCase {
  int b, w, n2;
  bool image;
};

std::string label(const ScanCase& c) {
  return "simscan " + std::to_string(c.b) + "×" + std::to_string(c.b) + " in " +
         std::to_string(c.w) + "×" + std::to_string(c.w) + ", N2 = " + std::to_string(c.n2) +
         (c.image ? ", picture" : ", random");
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
  const Values win = c.image ? picture(c.w, c.w, 2) : noise(static_cast<std::size_t>(c.w * c.w), 2);
  const Values ref = c.image ? block_of(win, c.w, c.b, c.w / 3, c.w / 2)
                             : noise(static_cast<std::size_t>(c.b * c.b), 1);
  const auto ref_a = std::make_shared<Array>(Array::matrix(c.b, c.b, ref));
  const auto win_a = std::make_shared<Array>(Array::matrix(c.w, c.w, win));
  const auto n2 = std::make_shared<Array>(Array::scalar(c.n2));
  const auto tau = std::make_shared<Array>(Array::scalar(0));
  auto blocks = std::make_shared<Values>(static_cast<std::size_t>(c.b * c.b * c.n2));

  std::vector<Contender> cs;
  cs.push_back({"literal loop", [=] {
                  literal_scan(ref, win, c, *blocks);
                  keep(blocks->data());
                }});
  add_module_paths(cs, "simscan", 3, {ref_a, win_a, n2, tau});
#ifdef PATCHMEX_BENCH_OPENCV
  {
    auto win32 = std::make_shared<cv::Mat>();
    auto ref32 = std::make_shared<cv::Mat>();
    // cv::Mat is row-major: the transposes hold the same pixels.
    cv::Mat(c.w, c.w, CV_64F, const_cast<double*>(win.data())).convertTo(*win32, CV_32F);
    cv::Mat(c.b, c.b, CV_64F, const_cast<double*>(ref.data())).convertTo(*ref32, CV_32F);
    auto result = std::make_shared<cv::Mat>();
    auto order = std::make_shared<std::vector<std::pair<float, int>>>();
    cs.push_back({"OpenCV", [=] {
                    cv::matchTemplate(*win32, *ref32, *result, cv::TM_SQDIFF);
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

void bench_stackrank(const StackCase& c) {
  const std::size_t e = static_cast<std::size_t>(c.b * c.b);
  Values stack;
  if (c.image) {
    // Blocks of a picture at scattered places, as a block-matching step finds them.
    const int side = 256;
    const Values pic = picture(side, side, 4);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> at(0, side - c.b);
    for (int s = 0; s < c.d; ++s) {
      const Values blk = block_of(pic, side, c.b, at(rng), at(rng));
      stack.insert(stack.end(), blk.begin(), blk.end());
    }
  } else {
    stack = noise(e * static_cast<std::size_t>(c.d), 4);
  }
  const Values ref =
      c.image ? Values(stack.begin(), stack.begin() + static_cast<long>(e)) : noise(e, 3);
  const auto ref_a = std::make_shared<Array>(Array::matrix(c.b, c.b, ref));
  const auto stack_a = std::make_shared<Array>(
      Array::doubles({std::size_t(c.b), std::size_t(c.b), std::size_t(c.d)}, stack));
  const auto n2 = std::make_shared<Array>(Array::scalar(c.n2));
  const auto tau = std::make_shared<Array>(Array::scalar(0));
  auto out = std::make_shared<Values>(e * static_cast<std::size_t>(c.n2));

  std::vector<Contender> cs;
  cs.push_back({"literal loop", [=] {
                  literal_rank(ref, stack, c, *out);
                  keep(out->data());
                }});
  add_module_paths(cs, "stackrank", 1, {ref_a, stack_a, n2, tau});
  cs.push_back(bench::floor_contender(static_cast<long>(e) * c.d));
  bench::race(cs);
  bench::report("stackrank " + std::to_string(c.b) + "×" + std::to_string(c.b) + "×" +
                    std::to_string(c.d) + ", N2 = " + std::to_string(c.n2) +
                    (c.image ? ", picture blocks" : ", random"),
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
                cs, {"memcpy, fresh", "memcpy, touched"});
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
  bench::report("vecshift " + std::to_string(c.m) + "×" + std::to_string(c.n), cs,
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
    bench::add_entry(cs, entry, mod.outputs, mod.inputs, mod.output_extents);
    bench::race(cs);
    bench::report(std::string("fixed cost: ") + mod.title, cs, {});
    std::printf("entry's own work: %.2f µs per call\n", (cs[1].seconds - cs[2].seconds) * 1e6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A name given on the command line runs only the cases whose title holds it.
  const std::string only = argc > 1 ? argv[1] : "";
  // Arrays of 64 KiB or more always come from fresh mappings, as a host's
  // large arrays do. glibc would otherwise raise the threshold after the first
  // free, and "fresh" memory would be reused memory in some rounds only.
  mallopt(M_MMAP_THRESHOLD, 64 * 1024);
  const auto wanted = [&](const std::string& what) { return what.find(only) != std::string::npos; };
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
  bench::aggregation(only);
}
