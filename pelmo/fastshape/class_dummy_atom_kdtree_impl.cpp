// The k-d tree. Nodes split on x, y, z by level; a coordinate difference within 0.001 Å hands
// the decision to the next axis, so points that differ by rounding follow one path. The walks
// use explicit stacks: a tree grown from a lattice can be deep.
#include "class_dummy_atom_kdtree_impl.hpp"

#include <limits>

namespace pelmo::fastshape {
namespace {

constexpr double same_place_factor = 1.1;  // radii
constexpr double axis_tolerance = 0.001;   // ångström

double coordinate(const vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// 0 when a stands at b's place, else the sign of the first clear difference from the axis on.
int compare(const dummy_atom& a, const dummy_atom& b, int axis) {
  if (dummy_atom_distance(a, b) < same_place_factor * a.radius) return 0;
  for (int step = 0; step < 3; ++step) {
    const int j = (axis + step) % 3;
    const double difference = coordinate(a.position, j) - coordinate(b.position, j);
    if (difference < -axis_tolerance) return -1;
    if (difference > axis_tolerance) return 1;
  }
  return 0;
}

}  // namespace

void dummy_atom_kdtree::init() {
  destroy();
  count_ = 0;
  height_ = 0;
}

dummy_atom* dummy_atom_kdtree::insert(dummy_atom* atom) {
  if (root_ == nullptr) {
    root_ = std::make_unique<node>();
    root_->atom = atom;
    root_->low.fill(std::numeric_limits<double>::lowest());
    root_->high.fill(std::numeric_limits<double>::max());
    ++count_;
    height_ = std::max(height_, 1);
    return atom;
  }
  node* parent = root_.get();
  int level = 1;
  while (true) {
    const int axis = (level - 1) % 3;
    const int side = compare(*atom, *parent->atom, axis);
    if (side == 0) return parent->atom;
    std::unique_ptr<node>& child = side < 0 ? parent->lower : parent->upper;
    ++level;
    if (child == nullptr) {
      child = std::make_unique<node>();
      child->atom = atom;
      child->low = parent->low;
      child->high = parent->high;
      const double split = coordinate(parent->atom->position, axis);
      if (side < 0) {
        child->high[axis] = split;
      } else {
        child->low[axis] = split;
      }
      ++count_;
      height_ = std::max(height_, level);
      return atom;
    }
    parent = child.get();
  }
}

int dummy_atom_kdtree::count(std::optional<phase> of_phase) const {
  if (!of_phase) return count_;
  int found = 0;
  std::vector<const node*> stack;
  if (root_) stack.push_back(root_.get());
  while (!stack.empty()) {
    const node* n = stack.back();
    stack.pop_back();
    if (n->atom->phase == *of_phase) ++found;
    if (n->lower) stack.push_back(n->lower.get());
    if (n->upper) stack.push_back(n->upper.get());
  }
  return found;
}

std::vector<dummy_atom*> dummy_atom_kdtree::query(const vector3& point, double half_width) const {
  const double c[3] = {point.x, point.y, point.z};
  auto outside_cell = [&](const node* n) {
    for (int j = 0; j < 3; ++j) {
      if (c[j] - half_width > n->high[j] || c[j] + half_width < n->low[j]) return true;
    }
    return false;
  };
  auto inside_cube = [&](const dummy_atom* a) {
    for (int j = 0; j < 3; ++j) {
      const double x = coordinate(a->position, j);
      if (x < c[j] - half_width || x > c[j] + half_width) return false;
    }
    return true;
  };
  std::vector<dummy_atom*> found;
  // In-order walk: lower subtree, node, upper subtree; pruned subtrees are never entered.
  std::vector<const node*> stack;
  const node* current = root_.get();
  while (current != nullptr || !stack.empty()) {
    while (current != nullptr && !outside_cell(current)) {
      stack.push_back(current);
      current = current->lower.get();
    }
    if (stack.empty()) break;
    const node* n = stack.back();
    stack.pop_back();
    if (inside_cube(n->atom)) found.push_back(n->atom);
    current = n->upper.get();
  }
  return found;
}

void dummy_atom_kdtree::destroy() {
  std::vector<std::unique_ptr<node>> pending;
  if (root_) pending.push_back(std::move(root_));
  while (!pending.empty()) {
    std::unique_ptr<node> n = std::move(pending.back());
    pending.pop_back();
    if (n->lower) pending.push_back(std::move(n->lower));
    if (n->upper) pending.push_back(std::move(n->upper));
  }
}

}  // namespace pelmo::fastshape
