#include "app/route_planner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <queue>

namespace mp {

namespace {

constexpr int kHeadingBins = 72;
/// Arc length of one search step, and the spacing of the collision and goal checks along it.
constexpr double kStep = 1.5;
constexpr int kSubsteps = 5;
constexpr int kMaxExpansions = 60000;
/// Cell of the coarse map the search's estimate reads: one metre.
constexpr double kCoarseCell = 1.0;

/// std::fmod(a, 360): what it returns for a heading already within a turn is the heading itself,
/// so most headings need no division.
double fmod360(double a) { return std::fabs(a) < 360 ? a : std::fmod(a, 360.0); }

double wrap180(double a) {
  a = fmod360(a);
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a;
}

/// Across (local x) and along (local z) axes of a heading, seen from above.
Vec2d acrossOf(double headingDeg) { return {std::cos(headingDeg * kDeg), -std::sin(headingDeg * kDeg)}; }

/// A fixed number of flags, one bit each: the search's closed set over every cell and heading.
class Bits {
 public:
  explicit Bits(size_t n) : words_((n + 63) / 64, 0) {}
  bool test(size_t i) const { return (words_[i / 64] >> (i % 64)) & 1; }
  void set(size_t i) { words_[i / 64] |= uint64_t(1) << (i % 64); }

 private:
  std::vector<uint64_t> words_;
};

/// The best cost found so far to each search state (a key >= 0), in one block of memory: the
/// search asks for and writes one for every arc it tries.
class BestCosts {
 public:
  BestCosts() : slots_(1024, {-1, 0}) {}
  /// The cost kept for `key`, or null.
  double* find(long long key) {
    for (size_t i = slot(key);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].key == key) return &slots_[i].cost;
      if (slots_[i].key < 0) return nullptr;
    }
  }
  /// Keeps a cost for a key that has none yet.
  void insert(long long key, double cost) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    size_t i = slot(key);
    while (slots_[i].key >= 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {key, cost};
    ++used_;
  }

 private:
  struct Slot {
    long long key;
    double cost;
  };
  size_t slot(long long key) const {
    return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> 20) & (slots_.size() - 1);
  }
  void grow() {
    std::vector<Slot> old(slots_.size() * 2, {-1, 0});
    old.swap(slots_);
    used_ = 0;
    for (const Slot& s : old)
      if (s.key >= 0) insert(s.key, s.cost);
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

/// The directions an arc of the search passes through. Each substep turns the heading by the same
/// amount, so an arc's headings, and their directions, follow from its first heading and that
/// turn alone, wherever it starts; and most expansions start from a heading an earlier one had
/// (driving straight on keeps it). Each first heading's directions are worked out once a search,
/// as the arcs first reach them, in the very order and arithmetic an arc would use.
class ArcDirections {
 public:
  /// One substep: the direction half way through it and at its end.
  struct Step {
    Vec2d mid, end;
  };
  /// `turns`: the distinct heading changes of a substep (degrees), told apart by their bits.
  explicit ArcDirections(std::vector<double> turns) : turns_(std::move(turns)), index_(256, {0, -1}) {}
  /// The arcs from heading `h` (whose direction is `along`), the first time made.
  /// A block (and the steps read from it) holds until the next call.
  int block(double h, Vec2d along) {
    uint64_t bits = bitsOf(h);
    size_t i = slot(bits);
    for (; index_[i].block >= 0; i = (i + 1) & (index_.size() - 1))
      if (index_[i].bits == bits) return index_[i].block;
    if (arcs_.size() >= kMaxBlocks * turns_.size()) {
      // A search that meets ever new headings starts again rather than hold them all.
      arcs_.clear();
      std::fill(index_.begin(), index_.end(), Entry{0, -1});
      i = slot(bits);
    }
    int b = static_cast<int>(arcs_.size() / turns_.size());
    index_[i] = {bits, b};
    for (size_t t = 0; t < turns_.size(); ++t) {
      Arc a;
      a.heading[0] = h;
      a.steps[0].end = along;
      arcs_.push_back(a);
    }
    if (2 * static_cast<size_t>(b + 1) > index_.size()) grow();
    return b;
  }
  /// Substep `i` (1..kSubsteps) of turn `t` from block `b`.
  const Step& step(int b, size_t t, int i) {
    Arc& a = arcs_[static_cast<size_t>(b) * turns_.size() + t];
    while (a.filled < i) {
      // Driving straight on, the heading is the same to the bit: so is its direction.
      auto dirOf = [&](double h, double from, Vec2d fromDir) {
        return h == from && std::signbit(h) == std::signbit(from) ? fromDir : headingDir(h);
      };
      int k = a.filled;
      double dh = turns_[t], from = a.heading[k];
      a.steps[k + 1].mid = dirOf(from + dh / 2, from, a.steps[k].end);
      a.heading[k + 1] = from + dh;
      a.steps[k + 1].end = dirOf(a.heading[k + 1], from, a.steps[k].end);
      ++a.filled;
    }
    return a.steps[i];
  }

 private:
  /// Some thousands: far more headings than a search that finds its way meets.
  static constexpr size_t kMaxBlocks = 4096;
  struct Arc {
    double heading[kSubsteps + 1];
    Step steps[kSubsteps + 1];  ///< steps[0].end: the first heading's direction
    int filled = 0;
  };
  struct Entry {
    uint64_t bits;
    int block;
  };
  static uint64_t bitsOf(double h) {
    uint64_t u;
    std::memcpy(&u, &h, sizeof u);
    return u;
  }
  size_t slot(uint64_t bits) const { return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 24) & (index_.size() - 1); }
  void grow() {
    std::vector<Entry> old(index_.size() * 2, {0, -1});
    old.swap(index_);
    for (const Entry& e : old)
      if (e.block >= 0) {
        size_t i = slot(e.bits);
        while (index_[i].block >= 0) i = (i + 1) & (index_.size() - 1);
        index_[i] = e;
      }
  }
  std::vector<double> turns_;
  std::vector<Arc> arcs_;
  std::vector<Entry> index_;
};

/// Squared distance transform of one row (Felzenszwalb and Huttenlocher): exact, linear time.
void distance1d(const double* f, int n, double* d, int* v, double* z) {
  // Builds the lower envelope of the parabolas f[q] + (x - q)^2. v lists the cells whose parabola
  // is lowest somewhere, and z[k] to z[k + 1] is the stretch where v[k] wins, so z needs n + 1
  // entries.
  int k = 0;
  v[0] = 0;
  // Lies below the crossings the grid's values produce, so the popping loop stops before k turns
  // negative.
  z[0] = -1e30;
  z[1] = 1e30;
  for (int q = 1; q < n; ++q) {
    // Where the new parabola crosses the last one kept: two zero cells at 0 and 2 cross at 4 / 4 =
    // 1, halfway. A crossing at or before z[k] means the kept one is nowhere lowest and is
    // dropped.
    double s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
    while (s <= z[k]) {
      --k;
      s = ((f[q] + double(q) * q) - (f[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = 1e30;
  }
  // Second sweep: q only grows, so k moves only forward and the whole row stays linear in n.
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    d[q] = double(q - v[k]) * (q - v[k]) + f[v[k]];
  }
}

}  // namespace

// Heading 0 points along +z and 90 along +x, hence sine first; dirHeading swaps the atan2
// arguments to match and returns degrees.
Vec2d headingDir(double h) { return {std::sin(h * kDeg), std::cos(h * kDeg)}; }
double dirHeading(Vec2d d) { return std::atan2(d.x, d.y) / kDeg; }

Box2::Axes Box2::axes() const { return {acrossOf(yaw), headingDir(yaw)}; }
Vec2d Box2::toWorld(Vec2d l) const { return center + acrossOf(yaw) * l.x + headingDir(yaw) * l.y; }
void Box2::corners(Vec2d out[4]) const {
  out[0] = toWorld({-half.x, -half.y});
  out[1] = toWorld({half.x, -half.y});
  out[2] = toWorld({half.x, half.y});
  out[3] = toWorld({-half.x, half.y});
}

void RoutePlanner::setBounds(Vec2d lo, Vec2d hi) { lo_ = lo, hi_ = hi; }
// The distance grid keeps the old obstacles until build runs again.
void RoutePlanner::clearObstacles() { boxes_.clear(), circles_.clear(); }
void RoutePlanner::addBox(const Box2& b) { boxes_.push_back(b); }
void RoutePlanner::addCircle(Vec2d c, double r) { circles_.push_back({c, r}); }

// The finite checks come first because infinite or NaN bounds would make the cell counts
// meaningless; the extent limit caps the size of the grids.
bool RoutePlanner::mapUsable() const {
  Vec2d size = hi_ - lo_;
  return std::isfinite(lo_.x) && std::isfinite(lo_.y) && std::isfinite(hi_.x) && std::isfinite(hi_.y) && size.x > 0 &&
         size.y > 0 && size.x <= kMaxMapExtent && size.y <= kMaxMapExtent;
}

void RoutePlanner::build(double cell) {
  cell_ = cell;
  int exponent;
  invCell_ = std::frexp(cell, &exponent) == 0.5 && std::isfinite(1 / cell) ? 1 / cell : 0;
  blocked_ = !mapUsable() || !(cell > 0);
  if (blocked_) {
    w_ = h_ = 0;
    dist_.clear();
    return;
  }
  w_ = std::max(1, static_cast<int>(std::ceil((hi_.x - lo_.x) / cell)));
  h_ = std::max(1, static_cast<int>(std::ceil((hi_.y - lo_.y) / cell)));
  // Down the columns, each cell's distance in cells to the nearest obstacle cell of its column:
  // 0 on one, and kNone or more where the column has none on that side.
  const int kNone = 1 << 30;
  std::vector<int> f(static_cast<size_t>(w_) * h_, kNone);
  auto mark = [&](Vec2d lo, Vec2d hi, auto&& inside) {
    // An obstacle far off the map (or not finite) is clamped to it before any cell index is made.
    auto cellOf = [&](double v, double from, int n) {
      double c = std::floor((v - from) / cell);
      return c >= 0 ? (c < n ? static_cast<int>(c) : n) : -1;
    };
    int x0 = std::max(0, cellOf(lo.x, lo_.x, w_)), x1 = std::min(w_ - 1, cellOf(hi.x, lo_.x, w_));
    int z0 = std::max(0, cellOf(lo.y, lo_.y, h_)), z1 = std::min(h_ - 1, cellOf(hi.y, lo_.y, h_));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        Vec2d c = lo_ + Vec2d((x + 0.5) * cell, (z + 0.5) * cell);
        // Half a cell of growth: thin walls must not fall between cell centres.
        if (inside(c)) f[static_cast<size_t>(z) * w_ + x] = 0;
      }
  };
  for (const Box2& b : boxes_) {
    Vec2d cs[4];
    b.corners(cs);
    Vec2d lo = cs[0], hi = cs[0];
    for (auto& c : cs) lo = glm::min(lo, c), hi = glm::max(hi, c);
    Box2::Axes axes = b.axes();
    mark(lo, hi, [&](Vec2d p) { return b.contains(p, axes, cell * 0.5); });
  }
  for (const Circle& c : circles_)
    mark(c.c - Vec2d(c.r), c.c + Vec2d(c.r),
         [&](Vec2d p) { return glm::length(p - c.c) <= c.r + cell * 0.5; });

  // Two passes of the 1-D transform give exact Euclidean distances in cells. Down a column, where
  // each cell is an obstacle or free, the transform is the squared distance to the column's
  // nearest obstacle cell (kFree where it has none), to the bit: swept both ways, a row at a time.
  // A column with no obstacle cell yet seen has one "seen" kNone cells off.
  std::vector<int> nearest(static_cast<size_t>(w_), -kNone);
  for (int y = 0; y < h_; ++y) {
    int* row = &f[static_cast<size_t>(y) * w_];
    for (int x = 0; x < w_; ++x) {
      if (row[x] == 0) nearest[x] = y;
      row[x] = y - nearest[x];
    }
  }
  // Along the rows the values are any squared distances: the whole transform, each row as soon as
  // the sweep back up has finished it.
  const double kFree = 1e12;
  std::vector<double> g(static_cast<size_t>(w_)), d(static_cast<size_t>(w_)), z(static_cast<size_t>(w_) + 1);
  std::vector<int> v(static_cast<size_t>(w_));
  // Metres for a squared distance in cells: the near ones, met over and over, from a table.
  auto metres = [&](double d2) { return static_cast<float>(std::max(0.0, std::sqrt(d2) * cell - cell * 0.5)); };
  std::vector<float> near(4096);
  for (size_t i = 0; i < near.size(); ++i) near[i] = metres(static_cast<double>(i));
  dist_.resize(f.size());
  std::fill(nearest.begin(), nearest.end(), h_ + kNone);
  for (int y = h_ - 1; y >= 0; --y) {
    int* row = &f[static_cast<size_t>(y) * w_];
    for (int x = 0; x < w_; ++x) {
      if (row[x] == 0) nearest[x] = y;
      int dy = std::min(row[x], nearest[x] - y);
      g[x] = dy >= kNone ? kFree : double(dy) * dy;
    }
    distance1d(g.data(), w_, d.data(), v.data(), z.data());
    float* out = &dist_[static_cast<size_t>(y) * w_];
    for (int x = 0; x < w_; ++x) out[x] = d[x] < near.size() ? near[static_cast<size_t>(d[x])] : metres(d[x]);
  }
}

RoutePlanner::Footprint RoutePlanner::footprint(const VehicleShape& v) {
  Footprint fp;
  int n = std::max(2, static_cast<int>(std::ceil(2 * v.halfLength / std::max(0.1, v.halfWidth))));
  double spacing = 2 * v.halfLength / n;
  for (int i = 0; i < n; ++i) fp.centres.push_back(v.boxCenterZ - v.halfLength + spacing * (i + 0.5));
  fp.radius = std::sqrt(v.halfWidth * v.halfWidth + spacing * spacing / 4);
  fp.middle = (fp.centres.front() + fp.centres.back()) / 2;
  fp.reach = std::fabs(fp.centres.back() - fp.centres.front()) / 2;
  return fp;
}

double RoutePlanner::roundoff() const {
  return 1e-9 * (1 + std::max({std::fabs(lo_.x), std::fabs(lo_.y), std::fabs(hi_.x), std::fabs(hi_.y)}));
}

double RoutePlanner::clearanceSlack() const { return 1.4143 * cell_ + 0.01 + roundoff(); }

bool RoutePlanner::fitsAlong(Vec2d pos, Vec2d along, const Footprint& fp, double need, double slack) const {
  // One look at the middle of the line settles it where the room there covers every circle.
  if (clearance(pos + along * fp.middle) >= need + fp.reach + slack) return true;
  for (double c : fp.centres)
    if (clearance(pos + along * c) < need) return false;
  return true;
}

bool RoutePlanner::fits(const Pose2& pose, const VehicleShape& v, double margin) const {
  Footprint fp = footprint(v);
  return fitsAlong(pose.pos, headingDir(pose.heading), fp, fp.radius + margin, clearanceSlack());
}

bool RoutePlanner::reached(const Pose2& p, const RouteGoal& g, const Box2::Axes& axes) {
  if (g.kind == RouteGoal::Kind::Pass) return g.area.contains(p.pos, axes);
  Vec2d l = g.area.toLocal(p.pos, axes);
  if (std::fabs(l.x) > g.tolAcross || std::fabs(l.y) > g.tolAlong) return false;
  double dh = std::fabs(wrap180(p.heading - g.area.yaw));
  return std::min(dh, 180 - dh) <= g.tolHeading;  // either end of the spot will do
}

void RoutePlanner::goalDistances(const RouteGoal& goal, const VehicleShape& v, double margin, std::vector<float>& out,
                                 int& w, int& h) const {
  const double cell = kCoarseCell;
  w = std::max(1, static_cast<int>(std::ceil((hi_.x - lo_.x) / cell)));
  h = std::max(1, static_cast<int>(std::ceil((hi_.y - lo_.y) / cell)));
  const float kInf = std::numeric_limits<float>::infinity();
  // The search runs on the grid with a ring of blocked cells round it, so that a neighbour needs
  // no test for the edge: cell (x, z) is at (z + 1) * pw + x + 1.
  const int pw = w + 2;
  const size_t cells = static_cast<size_t>(pw) * (h + 2);
  auto at = [&](int x, int z) { return static_cast<size_t>(z + 1) * pw + x + 1; };
  std::vector<float> dist(cells, kInf);
  std::vector<uint8_t> blocked(cells, 1);
  const double need = v.halfWidth + margin * 0.5, slack = clearanceSlack();
  for (int z = 0; z < h; ++z)
    for (int x = 0; x < w;) {
      double c = clearance(lo_ + Vec2d((x + 0.5) * cell, (z + 0.5) * cell));
      if (c < need) {
        ++x;
        continue;
      }
      // The room to spare here holds for the next cells of the row within it.
      double spare = c - need - slack;
      int next = x + 1;
      while (next < w && (next - x) * cell <= spare) ++next;
      std::fill(&blocked[at(x, z)], &blocked[at(next - 1, z)] + 1, 0);
      x = next;
    }
  // Dijkstra with Dial's bands: a step costs at least one cell, so no cell of the band [k, k+1)
  // cells can better another; each band is settled whole, and only three are ever open. The
  // distances are those of any shortest-path search, to the bit: each is the least sum over the
  // paths to it.
  std::vector<size_t> bands[3];
  size_t pending = 0;
  auto band = [&](float d) { return static_cast<int64_t>(d / cell); };
  auto source = [&](int x, int z) {
    size_t i = at(x, z);
    if (dist[i] == 0) return;
    dist[i] = 0;
    bands[0].push_back(i);
    ++pending;
  };
  Vec2d half = goal.kind == RouteGoal::Kind::Park
                   ? Vec2d(std::max(goal.tolAcross, 0.6), std::max(goal.tolAlong, 0.6))
                   : goal.area.half;
  Box2 area{goal.area.center, half, goal.area.yaw};
  Box2::Axes axes = area.axes();
  // Only the cells round the area can hold its points (one more each side for rounding).
  Vec2d corners[4];
  area.corners(corners);
  Vec2d clo = corners[0], chi = corners[0];
  for (const Vec2d& c : corners) clo = glm::min(clo, c), chi = glm::max(chi, c);
  auto cellRange = [&](double a, double b, double from, int n, int& i0, int& i1) {
    double c0 = std::floor((a - from) / cell) - 1, c1 = std::floor((b - from) / cell) + 1;
    i0 = c0 > 0 ? (c0 < n ? static_cast<int>(c0) : n) : 0;
    i1 = c1 < n - 1 ? (c1 > 0 ? static_cast<int>(c1) : 0) : n - 1;
    if (!(c0 <= c1)) i0 = 0, i1 = n - 1;  // not a number: look everywhere, as before
  };
  int x0, x1, z0, z1;
  cellRange(clo.x, chi.x, lo_.x, w, x0, x1);
  cellRange(clo.y, chi.y, lo_.y, h, z0, z1);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      if (area.contains(lo_ + Vec2d((x + 0.5) * cell, (z + 0.5) * cell), axes)) source(x, z);
  if (pending == 0) {
    int x = std::clamp(static_cast<int>((goal.area.center.x - lo_.x) / cell), 0, w - 1);
    int z = std::clamp(static_cast<int>((goal.area.center.y - lo_.y) / cell), 0, h - 1);
    source(x, z);
  }
  // The eight neighbours, straight ones first: +x, -x, +z, -z, then the diagonals.
  const ptrdiff_t step[8] = {1, -1, pw, -pw, pw + 1, -pw + 1, pw - 1, -pw - 1};
  const float straight = static_cast<float>(cell), diagonal = static_cast<float>(cell * 1.41421356);
  for (int64_t k = 0; pending > 0; ++k) {
    std::vector<size_t>& now = bands[k % 3];
    for (size_t q = 0; q < now.size(); ++q) {
      size_t i = now[q];
      float d = dist[i];
      if (band(d) != k || blocked[i] == 2) continue;  // bettered since, or settled
      for (int n = 0; n < 8; ++n) {
        size_t j = i + step[n];
        if (blocked[j]) continue;
        float nd = d + (n < 4 ? straight : diagonal);
        if (nd < dist[j]) {
          dist[j] = nd;
          bands[band(nd) % 3].push_back(j);
          ++pending;
        }
      }
      blocked[i] = 2;  // settled: a second entry for it is passed over
    }
    pending -= now.size();
    now.clear();
  }
  out.resize(static_cast<size_t>(w) * h);
  for (int z = 0; z < h; ++z) std::copy_n(&dist[at(0, z)], w, &out[static_cast<size_t>(z) * w]);
}

bool RoutePlanner::plan(const Pose2& start, const RouteGoal& goal, const VehicleShape& v, std::vector<RoutePoint>& out,
                        double margin, Stats* stats) const {
  out.clear();
  if (stats) *stats = {};
  // A pose off the map (far away, or not finite) has no cell to start or end in.
  if (blocked_ || !mapUsable() || !inMap(start.pos) || !std::isfinite(start.heading) || !inMap(goal.area.center))
    return false;
  std::vector<float> hdist;
  int hw = 0, hh = 0;
  goalDistances(goal, v, margin, hdist, hw, hh);
  auto heuristic = [&](Vec2d p) -> double {
    if (!inMap(p)) return 1e6;
    int x = static_cast<int>((p.x - lo_.x) / kCoarseCell), z = static_cast<int>((p.y - lo_.y) / kCoarseCell);
    if (x < 0 || z < 0 || x >= hw || z >= hh) return 1e6;
    float d = hdist[static_cast<size_t>(z) * hw + x];
    // Cells the coarse map thinks too narrow may still be driven (the start against a wall).
    if (!std::isfinite(d)) return glm::length(p - goal.area.center) + 50;
    return d;
  };

  // A goal that no path reaches even ignoring how a car turns (walled in) is given up at once,
  // unless the start itself stands where the coarse map sees no room (against a wall).
  bool reachable = false;
  for (int dz = -3; dz <= 3 && !reachable; ++dz)
    for (int dx = -3; dx <= 3 && !reachable; ++dx) {
      int x = static_cast<int>((start.pos.x - lo_.x) / kCoarseCell) + dx;
      int z = static_cast<int>((start.pos.y - lo_.y) / kCoarseCell) + dz;
      reachable = x >= 0 && z >= 0 && x < hw && z < hh && std::isfinite(hdist[static_cast<size_t>(z) * hw + x]);
    }
  if (!reachable) return false;

  struct Node {
    Pose2 pose;
    Vec2d along;  ///< headingDir(pose.heading)
    double g;
    int parent;
    int steer;  ///< 0..4: full left .. full right
    int dir;    ///< +1 forward, -1 reverse, 0 the start
  };
  static const double kSteerOf[5] = {-1, -0.5, 0, 0.5, 1};
  std::vector<Node> nodes;
  nodes.push_back({start, headingDir(start.heading), 0, -1, 2, 0});
  int cw = std::max(1, static_cast<int>(std::ceil(hi_.x - lo_.x))), ch = std::max(1, static_cast<int>(std::ceil(hi_.y - lo_.y)));
  Bits closed(static_cast<size_t>(cw) * ch * kHeadingBins);
  auto key = [&](const Pose2& p) -> long long {
    if (!inMap(p.pos) || !std::isfinite(p.heading)) return -1;
    // On the map, neither is below 0: truncating is flooring.
    int x = static_cast<int>(p.pos.x - lo_.x), z = static_cast<int>(p.pos.y - lo_.y);
    if (x < 0 || z < 0 || x >= cw || z >= ch) return -1;
    double hd = fmod360(p.heading);
    if (hd < 0) hd += 360;
    int b = static_cast<int>(hd / (360.0 / kHeadingBins)) % kHeadingBins;
    return (static_cast<long long>(z) * cw + x) * kHeadingBins + b;
  };
  BestCosts bestG;
  // Ties go to the node made first: nodes are numbered as they are made.
  struct Open {
    double f;
    int node;
    bool operator>(const Open& o) const { return f != o.f ? f > o.f : node > o.node; }
  };
  std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
  const double weight = 1.4;
  open.push({heuristic(start.pos) * weight, 0});

  const Footprint fp = footprint(v);
  const double slack = clearanceSlack();
  auto fitsAt = [&](const Pose2& p, Vec2d along, double m) { return fitsAlong(p.pos, along, fp, fp.radius + m, slack); };

  // The heading change of one substep of each arc (steer 0..4, forward then reverse). A reverse
  // arc turns as the forward arc of the opposite steer does, to the bit: the two share directions.
  const double ds = kStep / kSubsteps;
  double turnOf[2][5], middleStep[2][5];
  size_t arcOf[2][5];
  std::vector<double> turns;
  for (int d = 0; d < 2; ++d)
    for (int s = 0; s < 5; ++s) {
      double curvature = kSteerOf[s] * v.maxCurvature;
      double dh = (d == 0 ? 1 : -1) * ds * curvature / kDeg;
      size_t t = 0;
      while (t < turns.size() && std::memcmp(&turns[t], &dh, sizeof dh) != 0) ++t;
      if (t == turns.size()) turns.push_back(dh);
      turnOf[d][s] = dh;
      // How far the vehicle's middle can move in one substep: the rear axle's step, and the turn
      // swinging the middle round the axle.
      middleStep[d][s] = ds + std::fabs(fp.middle - v.rearAxleZ) * std::fabs(dh) * kDeg + roundoff();
      arcOf[d][s] = t;
    }
  ArcDirections dirs(std::move(turns));
  // One substep of the bicycle model: the rear axle runs on the arc, the origin follows.
  auto advance = [&](Pose2& p, Vec2d& along, const ArcDirections::Step& step, double dh, int dir) {
    Vec2d rear = p.pos + along * v.rearAxleZ;
    rear += step.mid * (dir * ds);
    p.heading = p.heading + dh;
    along = step.end;
    p.pos = rear - along * v.rearAxleZ;
  };
  const Box2::Axes goalAxes = goal.area.axes();

  int goalNode = -1;
  int goalSubsteps = 0;
  if (reached(start, goal, goalAxes)) goalNode = 0;
  int expanded = 0;
  while (goalNode < 0 && !open.empty() && expanded < kMaxExpansions) {
    Open top = open.top();
    open.pop();
    Node n = nodes[static_cast<size_t>(top.node)];
    long long k = key(n.pose);
    if (k < 0 || closed.test(static_cast<size_t>(k))) continue;
    closed.set(static_cast<size_t>(k));
    ++expanded;
    const int block = dirs.block(n.pose.heading, n.along);
    // Leaving where it stands may graze what it already touches.
    const double m = n.g < 2.0 ? -0.2 : margin;
    // The room the node's middle has beyond what every circle needs: an arc's substeps need no
    // look while their middle has not moved that far (a heading far round the clock is looked at).
    const double room = std::fabs(n.pose.heading) < 1e6
                            ? clearance(n.pose.pos + n.along * fp.middle) - (fp.radius + m) - fp.reach - slack
                            : -1;
    // Every substep of the ten arcs first: each arc runs on its own, so none waits for another.
    struct Substep {
      Pose2 pose;
      Vec2d along;
    };
    Substep arcs[2][5][kSubsteps];
    for (int d = 0; d < 2; ++d)
      for (int s = 0; s < 5; ++s) {
        Pose2 p = n.pose;
        Vec2d along = n.along;
        for (int i = 1; i <= kSubsteps; ++i) {
          advance(p, along, dirs.step(block, arcOf[d][s], i), turnOf[d][s], d == 0 ? 1 : -1);
          arcs[d][s][i - 1] = {p, along};
        }
      }
    for (int dir : {1, -1}) {
      for (int s = 0; s < 5 && goalNode < 0; ++s) {
        Pose2 p;
        Vec2d along;
        bool ok = true;
        int hitGoal = 0;
        for (int i = 1; i <= kSubsteps; ++i) {
          p = arcs[dir < 0][s][i - 1].pose;
          along = arcs[dir < 0][s][i - 1].along;
          if (!(room >= i * middleStep[dir < 0][s]) && !fitsAt(p, along, m)) {
            ok = false;
            break;
          }
          if (reached(p, goal, goalAxes)) {
            hitGoal = i;
            break;
          }
        }
        if (!ok) continue;
        double cost = kStep * (dir < 0 ? 2.5 : 1.0);
        if (s == 0 || s == 4) cost += 0.3 * kStep;
        else if (s != 2) cost += 0.05 * kStep;
        if (n.dir != 0) {
          cost += 0.1 * std::abs(s - n.steer);
          if (n.dir != dir) cost += 6.0;
        }
        Node child{p, along, n.g + cost, top.node, s, dir};
        if (hitGoal) {
          nodes.push_back(child);
          goalNode = static_cast<int>(nodes.size()) - 1;
          goalSubsteps = hitGoal;
          break;
        }
        long long ck = key(p);
        if (ck < 0 || closed.test(static_cast<size_t>(ck))) continue;
        if (double* best = bestG.find(ck)) {
          if (*best <= child.g) continue;
          *best = child.g;
        } else {
          bestG.insert(ck, child.g);
        }
        nodes.push_back(child);
        open.push({child.g + weight * heuristic(p.pos), static_cast<int>(nodes.size()) - 1});
      }
      if (goalNode >= 0) break;
    }
  }
  if (stats) stats->expanded = expanded, stats->found = goalNode >= 0;
  if (goalNode < 0) return false;

  std::vector<int> chain;
  for (int i = goalNode; i >= 0; i = nodes[static_cast<size_t>(i)].parent) chain.push_back(i);
  std::reverse(chain.begin(), chain.end());
  out.push_back({start.pos, start.heading, false, 0});
  for (size_t c = 1; c < chain.size(); ++c) {
    const Node& n = nodes[static_cast<size_t>(chain[c])];
    const Node& parent = nodes[static_cast<size_t>(n.parent)];
    double curv = kSteerOf[n.steer] * v.maxCurvature;
    int steps = static_cast<int>(c) + 1 == static_cast<int>(chain.size()) ? goalSubsteps : kSubsteps;
    if (steps == 0) steps = kSubsteps;
    const double dh = turnOf[n.dir < 0][n.steer];
    const size_t arc = arcOf[n.dir < 0][n.steer];
    const int block = dirs.block(parent.pose.heading, parent.along);
    Pose2 p = parent.pose;
    Vec2d along = parent.along;
    for (int i = 1; i <= steps; ++i) {
      advance(p, along, dirs.step(block, arc, i), dh, n.dir);
      out.push_back({p.pos, p.heading, n.dir < 0, curv});
    }
  }
  if (out.size() > 1) out[0].reverse = out[1].reverse;
  return true;
}

}  // namespace mp
