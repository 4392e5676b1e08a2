// Benchmarks of the shipped modules, each against a baseline: the obvious
// loop computing the same result, timed in the same process. The closing
// table gives module time / baseline time for each case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "host/standin/mexcall.h"

namespace {

using mexcall::Array;

const mexcall::Module& module(const char* name) {
  static std::map<std::string, std::unique_ptr<mexcall::Module>> loaded;
  auto& m = loaded[name];
  if (!m) m = std::make_unique<mexcall::Module>(PATCHMEX_MATLAB_DIR, name);
  return *m;
}

std::vector<double> noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> v(0.0, 255.0);
  std::vector<double> out(n);
  for (double& x : out) x = v(rng);
  return out;
}

// A block-matching step as a denoiser makes it: block b x b, window w x w.
struct ScanCase {
  int b, w, n2;
};
const ScanCase kScanCases[] = {{8, 39, 16}, {4, 21, 16}, {8, 71, 32}};

void simscan_module(benchmark::State& state, ScanCase c) {
  const Array ref = Array::matrix(c.b, c.b, noise(c.b * c.b, 1));
  const Array win = Array::matrix(c.w, c.w, noise(c.w * c.w, 2));
  const Array n2 = Array::scalar(c.n2), tau = Array::scalar(0);
  const mexcall::Module& m = module("simscan");
  for (auto _ : state) {
    mexcall::Result r = m.call(3, {&ref, &win, &n2, &tau});
    benchmark::DoNotOptimize(r.outputs[0].get());
  }
}

// Scores every position one at a time, then sorts the lot.
void simscan_baseline(benchmark::State& state, ScanCase c) {
  const std::vector<double> ref = noise(c.b * c.b, 1), win = noise(c.w * c.w, 2);
  std::vector<std::pair<float, int>> d;
  std::vector<double> blocks(c.b * c.b * c.n2);
  for (auto _ : state) {
    d.clear();
    for (int i = 0; i + c.b <= c.w; ++i)
      for (int j = 0; j + c.b <= c.w; ++j) {
        double sum = 0;
        for (int k = 0; k < c.b; ++k)
          for (int l = 0; l < c.b; ++l) {
            const double e = win[(i + k) + (j + l) * c.w] - ref[k + l * c.b];
            sum += e * e;
          }
        d.emplace_back(static_cast<float>(sum / (c.b * c.b)), i + j * c.w);
      }
    std::partial_sort(d.begin(), d.begin() + c.n2, d.end());
    for (int r = 0; r < c.n2; ++r)
      for (int l = 0; l < c.b; ++l)
        std::copy_n(&win[d[r].second + l * c.w], c.b, &blocks[(r * c.b + l) * c.b]);
    benchmark::DoNotOptimize(blocks.data());
  }
}

// Ranking a stack of d blocks b x b, as after a block-matching step.
struct StackCase {
  int b, d, n2;
};
const StackCase kStackCases[] = {{8, 64, 16}, {4, 256, 32}, {8, 1024, 32}};

void stackrank_module(benchmark::State& state, StackCase c) {
  const Array ref = Array::matrix(c.b, c.b, noise(c.b * c.b, 3));
  const Array stack = Array::doubles({std::size_t(c.b), std::size_t(c.b), std::size_t(c.d)},
                                     noise(c.b * c.b * c.d, 4));
  const Array n2 = Array::scalar(c.n2), tau = Array::scalar(0);
  const mexcall::Module& m = module("stackrank");
  for (auto _ : state) {
    mexcall::Result r = m.call(1, {&ref, &stack, &n2, &tau});
    benchmark::DoNotOptimize(r.outputs[0].get());
  }
}

void stackrank_baseline(benchmark::State& state, StackCase c) {
  const int e = c.b * c.b;
  const std::vector<double> ref = noise(e, 3), stack = noise(e * c.d, 4);
  std::vector<std::pair<float, int>> d;
  std::vector<double> out(e * c.n2);
  for (auto _ : state) {
    d.clear();
    for (int s = 0; s < c.d; ++s) {
      double sum = 0;
      for (int i = 0; i < c.b; ++i)
        for (int j = 0; j < c.b; ++j) {
          const double x = stack[s * e + j * c.b + i] - ref[j * c.b + i];
          sum += x * x;
        }
      d.emplace_back(static_cast<float>(sum / e), s);
    }
    std::partial_sort(d.begin(), d.begin() + c.n2, d.end());
    for (int k = 0; k < c.n2; ++k) std::copy_n(&stack[d[k].second * e], e, &out[k * e]);
    benchmark::DoNotOptimize(out.data());
  }
}

// Mean removal of a group of patches: an m x n matrix plus one value a column.
struct ShiftCase {
  int m, n;
};
const ShiftCase kShiftCases[] = {{64, 16}, {64, 1024}, {1024, 1024}};

void vecshift_module(benchmark::State& state, ShiftCase c) {
  const Array x = Array::matrix(c.m, c.n, noise(c.m * c.n, 5));
  const Array v = Array::row(noise(c.n, 6));
  const mexcall::Module& m = module("vecshift");
  for (auto _ : state) {
    mexcall::Result r = m.call(1, {&x, &v});
    benchmark::DoNotOptimize(r.outputs[0].get());
  }
}

void vecshift_baseline(benchmark::State& state, ShiftCase c) {
  const std::vector<double> x = noise(c.m * c.n, 5), v = noise(c.n, 6);
  for (auto _ : state) {
    std::vector<double> out(x.size());  // the host's zeroed output
    for (int j = 0; j < c.n; ++j)
      for (int i = 0; i < c.m; ++i) out[i + j * c.m] = x[i + j * c.m] + v[j];
    benchmark::DoNotOptimize(out.data());
  }
}

// Patch extraction from an image: every b x b block on a grid with a step.
struct TileCase {
  int h, w, b, step;
};
const TileCase kTileCases[] = {{256, 256, 8, 3}, {256, 256, 8, 1}, {512, 512, 4, 2}};

void tilestrip_module(benchmark::State& state, TileCase c) {
  const Array x = Array::matrix(c.h, c.w, noise(c.h * c.w, 7));
  const Array size = Array::row({double(c.b), double(c.b)});
  const Array step = Array::row({double(c.step), double(c.step)});
  const mexcall::Module& m = module("tilestrip");
  for (auto _ : state) {
    mexcall::Result r = m.call(1, {&x, &size, &step});
    benchmark::DoNotOptimize(r.outputs[0].get());
  }
}

// Element by element into a zeroed output.
void tilestrip_baseline(benchmark::State& state, TileCase c) {
  const std::vector<double> x = noise(c.h * c.w, 7);
  const int rows = c.b * c.b;
  const int cols = ((c.h - c.b) / c.step + 1) * ((c.w - c.b) / c.step + 1);
  for (auto _ : state) {
    std::vector<double> out(std::size_t(rows) * cols);
    std::size_t o = 0;
    for (int j = 0; j + c.b <= c.w; j += c.step)
      for (int i = 0; i + c.b <= c.h; i += c.step)
        for (int l = 0; l < c.b; ++l)
          for (int k = 0; k < c.b; ++k) out[o++] = x[(i + k) + (j + l) * c.h];
    benchmark::DoNotOptimize(out.data());
  }
}

void register_all() {
  for (const ScanCase& c : kScanCases) {
    const std::string name = std::to_string(c.b) + "x" + std::to_string(c.b) + "_in_" +
                             std::to_string(c.w) + "x" + std::to_string(c.w);
    benchmark::RegisterBenchmark(("baseline/simscan/" + name).c_str(), simscan_baseline, c);
    benchmark::RegisterBenchmark(("module/simscan/" + name).c_str(), simscan_module, c);
  }
  for (const StackCase& c : kStackCases) {
    const std::string name = std::to_string(c.b) + "x" + std::to_string(c.b) + "x" +
                             std::to_string(c.d) + "_best_" + std::to_string(c.n2);
    benchmark::RegisterBenchmark(("baseline/stackrank/" + name).c_str(), stackrank_baseline, c);
    benchmark::RegisterBenchmark(("module/stackrank/" + name).c_str(), stackrank_module, c);
  }
  for (const TileCase& c : kTileCases) {
    const std::string name = std::to_string(c.h) + "x" + std::to_string(c.w) + "_blocks_" +
                             std::to_string(c.b) + "_step_" + std::to_string(c.step);
    benchmark::RegisterBenchmark(("baseline/tilestrip/" + name).c_str(), tilestrip_baseline, c);
    benchmark::RegisterBenchmark(("module/tilestrip/" + name).c_str(), tilestrip_module, c);
  }
  for (const ShiftCase& c : kShiftCases) {
    const std::string name = std::to_string(c.m) + "x" + std::to_string(c.n);
    benchmark::RegisterBenchmark(("baseline/vecshift/" + name).c_str(), vecshift_baseline, c);
    benchmark::RegisterBenchmark(("module/vecshift/" + name).c_str(), vecshift_module, c);
  }
}

// Keeps each run's time per iteration, to pair modules with their baselines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedCPUTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %10s\n", "case", "module/baseline");
    for (const auto& [name, t] : times_) {
      if (name.rfind("module/", 0) != 0) continue;
      const std::string rest = name.substr(7);
      auto base = times_.find("baseline/" + rest);
      if (base != times_.end()) std::printf("%-40s %10.3f\n", rest.c_str(), t / base->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  register_all();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
