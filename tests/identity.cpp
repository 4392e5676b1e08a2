// identity OUTPUT [CALLS_PER_MODULE]
//
// Makes a fixed, seeded set of calls of every module through the stand-in
// host and writes what each call gave: the error message, or each output's
// extents and every double as its bit pattern. Two builds (Linux, and Windows
// under Wine or ARM64 under qemu) must write the same file byte for byte,
// whatever number of threads simgroup's calls take on each.
//
// The inputs are drawn with our own generator and integer arithmetic only,
// so that every platform draws the same calls. Values come mostly from a few
// small integers, so that distances tie, with NaN (two payloads, quiet and
// signalling), signed zeros, infinities and 1e300 mixed in.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "host/standin/mexcall.h"

namespace {

using mexcall::Array;
using standin::ClassId;
using Dims = std::vector<std::size_t>;

constexpr double kInf = std::numeric_limits<double>::infinity();

// splitmix64: fully specified, unlike the standard distributions.
class Draw {
 public:
  explicit Draw(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // 0 .. n-1
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
  bool one_in(std::size_t n) { return below(n) == 0; }

  double value() {
    switch (below(16)) {
      case 0:
        return bits(0x7ff8000000000000u);  // the default NaN
      case 1:
        // A quiet or a signalling NaN with a payload: processors differ in
        // which NaN of a sum wins.
        return below(2) == 0 ? bits(0x7ff8000000000123u) : bits(0x7ff0000000000123u);
      case 2:
        return -0.0;
      case 3:
        return below(2) == 0 ? kInf : -kInf;
      case 4:
        return below(2) == 0 ? 1e300 : -1e300;
      case 5:
      case 6:
        // Any finite double in [-8, 8) with a full mantissa.
        return static_cast<double>(static_cast<std::int64_t>(next() >> 11) -
                                   (std::int64_t{1} << 52)) /
               static_cast<double>(std::int64_t{1} << 49);
      default:
        return static_cast<double>(below(4));  // small integers: ties
    }
  }
  std::vector<double> values(std::size_t n) {
    std::vector<double> v(n);
    for (double& x : v) x = value();
    return v;
  }
  Array array(const Dims& dims) {
    std::size_t n = 1;
    for (std::size_t d : dims) n *= d;
    return Array::doubles(dims, values(n));
  }
  // Mostly what the entry expects; sometimes a class, a storage or an
  // imaginary part that it must refuse.
  Array array_or_odd(const Dims& dims) {
    switch (below(80)) {
      case 0:
        return Array::of_class(ClassId::Single, dims);
      case 1:
        return Array::of_class(ClassId::Int32, dims);
      case 2: {
        std::size_t n = 1;
        for (std::size_t d : dims) n *= d;
        const std::vector<double> re = values(n);  // drawn in this order
        return Array::complex(dims, re, values(n));
      }
      case 3:
        return Array::sparse(dims[0], dims[1], 1);
      default:
        return array(dims);
    }
  }
  // A count or size: mostly in range, sometimes fractional, negative, NaN or huge.
  double count(std::size_t typical) {
    switch (below(20)) {
      case 0:
        return -1.0;
      case 1:
        return bits(0x7ff8000000000000u);
      case 2:
        return 1e10;
      case 3:
        return static_cast<double>(below(typical + 1)) + 0.5;
      case 4:
        return static_cast<double>(below(typical + 1)) - 0.01;
      default:
        return static_cast<double>(below(typical + 3));
    }
  }

 private:
  static double bits(std::uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
  }
  std::uint64_t state_;
};

void write_result(std::ostream& out, const mexcall::Result& r) {
  if (!r.ok) {
    out << " error: " << r.error << '\n';
    return;
  }
  for (const Array& a : r.outputs) {
    if (!a) {
      out << " | none";
      continue;
    }
    out << " | dims";
    for (std::size_t d : a.dims()) out << ' ' << d;
    out << " :" << std::hex;
    for (double x : a.values()) {
      std::uint64_t b;
      std::memcpy(&b, &x, sizeof b);
      out << ' ' << b;
    }
    out << std::dec;
  }
  out << '\n';
}

struct Call {
  int nlhs;
  std::vector<Array> inputs;
};

Call simscan_call(Draw& g) {
  const Dims ref = {g.below(5), g.below(5)};
  const Dims win = {g.below(22), g.below(22)};
  Call c{static_cast<int>(g.below(4)), {}};
  c.inputs.push_back(g.one_in(30) ? g.array({ref[0], ref[1], 2}) : g.array_or_odd(ref));
  c.inputs.push_back(g.array_or_odd(win));
  c.inputs.push_back(Array::scalar(g.count(win[0] * win[1])));
  c.inputs.push_back(Array::scalar(g.value()));
  return c;
}

Call stackrank_call(Draw& g) {
  const std::size_t h = 1 + g.below(4), w = 1 + g.below(4);
  const std::size_t depth = g.below(300 / (h * w) + 2);
  Call c{static_cast<int>(g.below(2)), {}};
  c.inputs.push_back(g.array_or_odd(g.one_in(20) ? Dims{h, w, 1 + g.below(2)} : Dims{h, w}));
  // Sometimes slices of another shape than the reference block.
  const Dims stack = g.one_in(10) ? Dims{1 + g.below(5), 1 + g.below(5), depth} : Dims{h, w, depth};
  c.inputs.push_back(g.array_or_odd(stack));
  c.inputs.push_back(Array::scalar(g.count(depth)));
  c.inputs.push_back(Array::scalar(g.value()));
  return c;
}

// 0 or 1 outputs; now and then 2, which one-output modules refuse.
int outputs(Draw& g) {
  return g.one_in(20) ? 2 : static_cast<int>(g.below(2));
}

Call tilestrip_call(Draw& g) {
  const bool three_d = g.one_in(3);
  const Dims x = three_d ? Dims{1 + g.below(9), 1 + g.below(9), 1 + g.below(3)}
                         : Dims{1 + g.below(13), 1 + g.below(13)};
  const std::size_t axes = three_d ? 3 : 2;
  Call c{outputs(g), {}};
  c.inputs.push_back(g.array_or_odd(x));
  std::vector<double> blk, step;
  for (std::size_t a = 0; a < axes; ++a) {
    blk.push_back(g.one_in(25) ? g.count(4) : static_cast<double>(1 + g.below(4)));
    step.push_back(g.one_in(25) ? g.count(3) : static_cast<double>(1 + g.below(3)));
  }
  c.inputs.push_back(Array::row(blk));
  if (!g.one_in(3)) c.inputs.push_back(Array::row(step));
  return c;
}

Call vecshift_call(Draw& g) {
  const std::size_t m = g.below(20), n = g.below(20);
  Call c{outputs(g), {}};
  c.inputs.push_back(g.array_or_odd({m, n}));
  const std::size_t len = g.one_in(15) ? g.below(20) : n;
  c.inputs.push_back(g.array_or_odd(g.below(2) == 0 ? Dims{1, len} : Dims{len, 1}));
  return c;
}

// A size row of these extents; now and then one value that is not a whole
// extent (fractional, negative, NaN, huge).
Array size_row(Draw& g, const Dims& extents) {
  std::vector<double> v(extents.begin(), extents.end());
  if (g.one_in(25)) v[g.below(v.size())] = g.count(4);
  return Array::row(v);
}

// Mostly a T of exactly the extents the grid gives, now and then one column
// more; sizes, blocks and steps now and then invalid.
Call tilemerge_call(Draw& g) {
  const std::size_t axes = g.one_in(3) ? 3 : 2;
  const bool has_step = !g.one_in(3);
  Dims size, blk, step;
  std::size_t rows = 1, cols = 1;
  for (std::size_t a = 0; a < axes; ++a) {
    blk.push_back(1 + g.below(4));
    // Now and then smaller than the block.
    size.push_back(g.one_in(12) ? g.below(blk[a]) : blk[a] + g.below(a == 2 ? 3 : 9));
    step.push_back(has_step ? 1 + g.below(3) : 1);
    rows *= blk[a];
    cols *= size[a] >= blk[a] ? (size[a] - blk[a]) / step[a] + 1 : 1;
  }
  if (g.one_in(15)) ++cols;
  Call c{g.one_in(20) ? 3 : static_cast<int>(g.below(3)), {}};
  c.inputs.push_back(g.one_in(40) ? g.array({rows, cols, 2}) : g.array_or_odd({rows, cols}));
  c.inputs.push_back(size_row(g, size));
  c.inputs.push_back(size_row(g, blk));
  if (has_step) c.inputs.push_back(size_row(g, step));
  return c;
}

// An offset of a block of extent blk in an array of extent s: mostly one that
// fits, from a small range so that positions repeat; now and then one that
// does not fit or is no whole number.
double offset(Draw& g, std::size_t s, std::size_t blk) {
  if (g.one_in(150)) return g.count(s);
  return static_cast<double>(g.below(s >= blk ? s - blk + 1 : 1));
}

// n elements, as a row, a column or a matrix; now and then one more.
Array offsets(Draw& g, std::size_t n, std::size_t s, std::size_t blk) {
  const std::size_t len = g.one_in(40) ? n + 1 : n;
  std::vector<double> v(len);
  for (double& x : v) x = offset(g, s, blk);
  switch (g.below(3)) {
    case 0:
      return Array::matrix(len, 1, v);
    case 1:
      if (len % 2 == 0) return Array::matrix(2, len / 2, v);
      return Array::row(v);
    default:
      return Array::row(v);
  }
}

Call tileadd_call(Draw& g) {
  const std::size_t h = g.below(5), w = g.below(5), n = g.below(12);
  // Now and then too small for the blocks.
  const Dims size = {g.one_in(15) ? g.below(14) : h + g.below(10),
                     g.one_in(15) ? g.below(14) : w + g.below(10)};
  Call c{g.one_in(20) ? 3 : static_cast<int>(g.below(3)), {}};
  c.inputs.push_back(g.array_or_odd(n == 1 && g.below(2) == 0 ? Dims{h, w} : Dims{h, w, n}));
  c.inputs.push_back(offsets(g, n, size[0], h));
  c.inputs.push_back(offsets(g, n, size[1], w));
  c.inputs.push_back(size_row(g, size));
  // No weights, one for every block, or one each (now and then one too many).
  switch (g.below(3)) {
    case 0:
      break;
    case 1:
      c.inputs.push_back(g.array_or_odd({1, 1}));
      break;
    default:
      c.inputs.push_back(g.array_or_odd({1, g.one_in(30) ? n + 1 : n}));
      break;
  }
  return c;
}

// An offset of a block of extent blk in an array of extent s, at either
// border half of the time.
double border_offset(Draw& g, std::size_t s, std::size_t blk) {
  if (s < blk || g.one_in(150)) return offset(g, s, blk);
  switch (g.below(4)) {
    case 0:
      return 0.0;
    case 1:
      return static_cast<double>(s - blk);
    default:
      return offset(g, s, blk);
  }
}

// n offsets in one of the shapes offsets() gives, now and then one more.
Array border_offsets(Draw& g, std::size_t n, std::size_t s, std::size_t blk) {
  const std::size_t len = g.one_in(40) ? n + 1 : n;
  std::vector<double> v(len);
  for (double& x : v) x = border_offset(g, s, blk);
  return g.below(2) == 0 ? Array::matrix(len, 1, v) : Array::row(v);
}

// Mostly border_offsets; now and then the same count in a class that no
// offset may have.
Array offsets_or_odd(Draw& g, std::size_t n, std::size_t s, std::size_t blk) {
  switch (g.below(100)) {
    case 0:
      return Array::of_class(ClassId::Int32, {1, n});
    case 1:
      return Array::of_class(ClassId::Logical, {n, 1});
    default:
      return border_offsets(g, n, s, blk);
  }
}

// A block size of one value (square) or two, now and then not a whole extent.
Array block_size(Draw& g, std::size_t h, std::size_t w) {
  if (g.below(3) == 0 && h == w) return Array::scalar(static_cast<double>(h));
  return size_row(g, {h, w});
}

// A whole number of at least 1 (threads), 1 half of the time (a thread costs
// an emulator much), now and then none: 0, NaN, a fraction, a huge value, an
// int32 or a cell.
Array threads(Draw& g) {
  switch (g.below(30)) {
    case 0:
      return Array::of_class(ClassId::Int32, {1, 1});
    case 1:
      return Array::of_class(ClassId::Cell, {1, 1});
    case 2:
      return Array::scalar(g.count(8));
    case 3:
      return Array::scalar(kInf);
    default:
      return Array::scalar(g.below(2) == 0 ? 1.0 : static_cast<double>(2 + g.below(7)));
  }
}

// References at the borders and corners of small tie-heavy images; radii
// from 0 to beyond the image; N2 from 1 to beyond a corner's candidates;
// the seventh input 1 .. 8 or absent.
Call simgroup_call(Draw& g) {
  const Dims x = {1 + g.below(12), 1 + g.below(12)};
  const std::size_t hb = 1 + g.below(std::min<std::size_t>(x[0], 4));
  const std::size_t wb =
      g.below(3) == 0 && hb <= x[1] ? hb : 1 + g.below(std::min<std::size_t>(x[1], 4));
  // Now and then a block larger than X.
  const Dims blk = g.one_in(30) ? Dims{hb + x[0], wb} : Dims{hb, wb};
  const std::size_t G = g.one_in(20) ? 0 : 1 + g.below(g.one_in(10) ? 40 : 8);
  Call c{g.one_in(30) ? 4 : static_cast<int>(g.below(4)), {}};
  c.inputs.push_back(g.one_in(40) ? g.array({x[0], x[1], 2}) : g.array_or_odd(x));
  c.inputs.push_back(offsets_or_odd(g, G, x[0], blk[0]));
  c.inputs.push_back(offsets_or_odd(g, G, x[1], blk[1]));
  c.inputs.push_back(block_size(g, blk[0], blk[1]));
  // A radius within the image, or beyond it; one value or two.
  const auto radius = [&g]() {
    if (g.one_in(40)) return std::size_t{2147483647};
    return static_cast<std::size_t>(g.one_in(6) ? 12 + g.below(1000) : g.below(4));
  };
  const Dims rho = {radius(), radius()};
  c.inputs.push_back(g.below(3) == 0 ? Array::scalar(static_cast<double>(rho[0]))
                                     : size_row(g, rho));
  // Beyond every window's candidates now and then, then clamped; now and
  // then not a whole number of at least 1.
  double n2 = 1e9;
  if (!g.one_in(15))
    n2 = g.one_in(8) ? g.count(12) : static_cast<double>(1 + g.below(g.one_in(4) ? 200 : 12));
  c.inputs.push_back(Array::scalar(n2));
  if (!g.one_in(5)) c.inputs.push_back(threads(g));
  return c;
}

Call tilepick_call(Draw& g) {
  const Dims x = {1 + g.below(12), 1 + g.below(12)};
  const Dims blk = {1 + g.below(std::min<std::size_t>(x[0], 4)) + (g.one_in(30) ? x[0] : 0),
                    1 + g.below(std::min<std::size_t>(x[1], 4))};
  const std::size_t n = g.below(12);
  Call c{outputs(g), {}};
  c.inputs.push_back(g.one_in(40) ? g.array({x[0], x[1], 2}) : g.array_or_odd(x));
  c.inputs.push_back(offsets_or_odd(g, n, x[0], blk[0]));
  c.inputs.push_back(offsets_or_odd(g, n, x[1], blk[1]));
  c.inputs.push_back(block_size(g, blk[0], blk[1]));
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: identity OUTPUT [CALLS_PER_MODULE]\n";
    return 2;
  }
  const long per_module = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10000;
  // Binary: no line-end translation on Windows.
  std::ofstream out(argv[1], std::ios::binary);
  struct Entry {
    const char* name;
    Call (*make)(Draw&);
  };
  const Entry modules[] = {{"simscan", simscan_call},     {"stackrank", stackrank_call},
                           {"tilestrip", tilestrip_call}, {"vecshift", vecshift_call},
                           {"tilemerge", tilemerge_call}, {"tileadd", tileadd_call},
                           {"simgroup", simgroup_call},   {"tilepick", tilepick_call}};
  out << "calls " << per_module * static_cast<long>(std::size(modules)) << '\n';
  std::uint64_t seed = 20261221;
  for (const Entry& e : modules) {
    const mexcall::Module module(PATCHMEX_MATLAB_DIR, e.name);
    Draw g(seed++);
    for (long k = 0; k < per_module; ++k) {
      Call c = e.make(g);
      if (g.one_in(60)) c.inputs.pop_back();  // one input short
      std::vector<const mxArray*> inputs;
      for (const Array& a : c.inputs) inputs.push_back(a.get());
      out << e.name << ' ' << k << " nlhs " << c.nlhs;
      write_result(out, module.call(c.nlhs, inputs));
    }
  }
  out.close();
  if (!out) {
    std::cerr << "identity: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
