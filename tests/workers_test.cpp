// workers/ on its own: every item done exactly once, by workers whose
// indices name storage of their own, no thread left behind; and the count a
// call takes from PATCHMEX_THREADS.
#include "workers/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/process.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace {

// What the workers of one run did, checked after it: a task must not throw,
// and the test framework's checks are not safe on every thread.
struct Log {
  explicit Log(std::int64_t count)
      : done(new std::atomic<int>[static_cast<std::size_t>(count)]()),
        last_first(workers::kMostWorkers, -1),
        thread_of(workers::kMostWorkers) {}
  std::unique_ptr<std::atomic<int>[]> done;  // how often each item was done
  std::mutex m;
  std::vector<std::int64_t> last_first;  // per worker index, the start of its last run
  std::vector<std::thread::id> thread_of;
  int most_index = -1;
  bool bad_run = false, out_of_order = false, index_shared = false;
};

void record(void* context, std::int32_t worker, std::int64_t first, std::int64_t last) {
  Log& log = *static_cast<Log*>(context);
  for (std::int64_t k = first; k < last; ++k) ++log.done[static_cast<std::size_t>(k)];
  const std::lock_guard<std::mutex> lock(log.m);
  if (worker < 0 || worker >= workers::kMostWorkers || first >= last) {
    log.bad_run = true;
    return;
  }
  const auto w = static_cast<std::size_t>(worker);
  log.out_of_order |= first <= log.last_first[w];
  log.last_first[w] = first;
  if (log.thread_of[w] == std::thread::id())
    log.thread_of[w] = std::this_thread::get_id();
  else
    log.index_shared |= log.thread_of[w] != std::this_thread::get_id();
  log.most_index = std::max(log.most_index, static_cast<int>(worker));
}

// Runs `count` items on `wanted` workers and checks what they did; returns
// the count run() returned.
std::int32_t expect_each_item_once(std::int32_t wanted, std::int64_t count) {
  Log log(std::max<std::int64_t>(count, 1));
  const std::int32_t started = workers::run(wanted, count, record, &log);
  const std::string what = std::to_string(count) + " items, " + std::to_string(wanted) + " workers";
  std::int64_t wrong = 0;
  for (std::int64_t k = 0; k < count; ++k) wrong += log.done[static_cast<std::size_t>(k)] != 1;
  EXPECT_EQ(wrong, 0) << what << ": items not done exactly once";
  EXPECT_FALSE(log.bad_run) << what;
  EXPECT_FALSE(log.out_of_order) << what << ": a worker's runs do not increase";
  EXPECT_FALSE(log.index_shared) << what << ": one index on two threads";
  if (count == 0) {
    EXPECT_EQ(started, 0) << what;
    EXPECT_EQ(log.most_index, -1) << what;
    return started;
  }
  // Fewer only where the system gives no more threads.
  const std::int64_t most = std::min<std::int64_t>({wanted, count, workers::kMostWorkers});
  EXPECT_GE(started, 1) << what;
  EXPECT_LE(started, most) << what;
  EXPECT_LT(log.most_index, started) << what;
  // The calling thread is worker 0, whenever worker 0 took a run.
  if (log.thread_of[0] != std::thread::id()) {
    EXPECT_EQ(log.thread_of[0], std::this_thread::get_id()) << what;
  }
  std::vector<std::thread::id> ids;
  for (const std::thread::id& id : log.thread_of)
    if (id != std::thread::id()) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end())
      << what << ": two indices, one thread";
  return started;
}

// Every count up to 1000 on a few workers: runs of one item up to 64, the
// last run cut short at any length.
TEST(Workers, EveryCountUpTo1000) {
  for (std::int32_t wanted : {1, 3})
    for (std::int64_t count = 0; count <= 1000; ++count) expect_each_item_once(wanted, count);
}

// Worker counts up to 300 (more than the 256 a call takes), on counts below,
// at and above them. (Runs of many threads are few: valgrind runs them
// slowly.)
TEST(Workers, WorkerCountsUpTo300) {
  for (std::int32_t wanted : {2, 4, 7, 8, 16, 17})
    for (std::int64_t count : {1, 2, 31, 32, 33, 255, 256, 257, 1000})
      expect_each_item_once(wanted, count);
  expect_each_item_once(64, 1000);
  expect_each_item_once(255, 33);
  expect_each_item_once(257, 2);
  expect_each_item_once(256, 3);
  EXPECT_EQ(expect_each_item_once(300, 1000), workers::kMostWorkers);
}

// Worker counts below 1 do the items on the calling thread.
TEST(Workers, NoWorkerCountMeansTheCallingThread) {
  for (std::int32_t wanted : {0, -1, -2147483647 - 1}) {
    Log log(10);
    EXPECT_EQ(workers::run(wanted, 10, record, &log), 1) << wanted;
    for (int k = 0; k < 10; ++k) EXPECT_EQ(log.done[static_cast<std::size_t>(k)], 1) << wanted;
    EXPECT_EQ(log.thread_of[0], std::this_thread::get_id()) << wanted;
  }
}

void count_runs(void* context, std::int32_t, std::int64_t, std::int64_t) {
  ++*static_cast<std::atomic<int>*>(context);
}

// The count returned: the workers asked for, at most one per item and 256.
TEST(Workers, ReturnsTheWorkersStarted) {
  std::atomic<int> runs{0};
  EXPECT_EQ(workers::run(7, 7000, count_runs, &runs), 7);
  EXPECT_EQ(workers::run(5, 3, count_runs, &runs), 3);
  EXPECT_EQ(workers::run(1, 100000, count_runs, &runs), 1);
  EXPECT_GE(runs.load(), 3);
}

// Every thread has ended when run() returns. Counted after a first run with
// threads, at which a runtime (ThreadSanitizer's) may start one of its own.
TEST(Workers, NoThreadOutlivesTheCall) {
  std::atomic<int> runs{0};
  workers::run(2, 2, count_runs, &runs);
  const int before = process::thread_count();
  if (before < 0) GTEST_SKIP() << "the threads of the process cannot be counted here";
  for (std::int32_t wanted : {2, 17, 64}) {
    Log log(5000);
    workers::run(wanted, 5000, record, &log);
    EXPECT_EQ(process::thread_count_settled(before), before) << wanted << " workers";
  }
}

// PATCHMEX_THREADS: a decimal whole number of at least 1, spaces around it
// allowed, taken up to 2^31 - 1; anything else means the processors.
struct Setting {
  const char* name;
  const char* value;   // null: not set
  std::int64_t count;  // 0: the processors
  friend void PrintTo(const Setting& s, std::ostream* os) { *os << s.name; }
};

const Setting kSettings[] = {
    {"Unset", nullptr, 0},
    {"Four", "4", 4},
    {"One", "1", 1},
    {"SpacesAround", " 2 ", 2},
    {"TabBefore", "\t7", 7},
    {"PlusSign", "+3", 3},
    {"PointZero", "5.0", 5},
    {"Exponent", "1e3", 1000},
    {"Largest", "2147483647", 2147483647},
    {"Two31", "2147483648", 2147483647},
    {"OneE30", "1e30", 2147483647},
    {"Zero", "0", 0},
    {"MinusZero", "-0", 0},
    {"MinusOne", "-1", 0},
    {"Fraction", "1.5", 0},
    {"Small", "1e-3", 0},
    {"NaN", "NaN", 0},
    {"Inf", "Inf", 0},
    {"Infinity", "infinity", 0},
    {"Hex", "0x10", 0},
    {"Word", "abc", 0},
    {"DigitsThenWord", "4abc", 0},
    {"TwoNumbers", "2 3", 0},
    {"Empty", "", 0},
    {"Spaces", "  ", 0},
};

class DefaultCount : public ::testing::TestWithParam<Setting> {};

TEST_P(DefaultCount, ReadsTheEnvironment) {
  const Setting& s = GetParam();
  const process::ScopedVariable set("PATCHMEX_THREADS", s.value);
  const std::int64_t want = s.count != 0 ? s.count : workers::processors();
  EXPECT_EQ(workers::default_count(), want);
}

INSTANTIATE_TEST_SUITE_P(Values, DefaultCount, ::testing::ValuesIn(kSettings),
                         [](const ::testing::TestParamInfo<Setting>& p) { return p.param.name; });

TEST(Workers, ProcessorsAreAtLeastOne) {
  EXPECT_GE(workers::processors(), 1);
}

#ifdef __linux__
// The processors are the ones this process may run on, not all there are.
TEST(Workers, ProcessorsFollowTheAffinity) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "runs on one processor";
  EXPECT_EQ(workers::processors(), CPU_COUNT(&all));
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &two);
      ++kept;
    }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const std::int32_t seen = workers::processors();
  sched_setaffinity(0, sizeof all, &all);
  EXPECT_EQ(seen, 2);
}
#endif

}  // namespace
