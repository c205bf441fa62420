// linked_list<T>: a singly linked list that owns its nodes; the breadth-first growth of the
// start particle uses it as a queue of atom references, the distance-distribution reader to
// collect table rows before their number is known.
#pragma once

#include <memory>
#include <span>

#include "util_die.hpp"  // for util_die_message

namespace pelmo::fastshape {

template <class T>
class linked_list {
 public:
  linked_list() = default;
  ~linked_list() { clear(); }
  linked_list(const linked_list& other) { append(other); }
  linked_list& operator=(const linked_list& other) {
    if (this != &other) assign(other);
    return *this;
  }

  // A new tail holding a copy of the value.
  void push_back(const T& value) {
    auto node = std::make_unique<node_type>(node_type{value, nullptr});
    node_type* raw = node.get();
    if (tail_ == nullptr) {
      head_ = std::move(node);
    } else {
      tail_->next = std::move(node);
    }
    tail_ = raw;
    ++count_;
  }
  // A new head holding a copy of the value.
  void push_front(const T& value) {
    auto node = std::make_unique<node_type>(node_type{value, std::move(head_)});
    head_ = std::move(node);
    if (tail_ == nullptr) tail_ = head_.get();
    ++count_;
  }
  // A copy of the head's value.
  T front() const {
    if (head_ == nullptr) {
      util_die_message(
          "internal error: list implementation: attempt to read first element of empty list");
    }
    return head_->value;
  }
  // Releases the head.
  void pop_front() {
    if (head_ == nullptr) {
      util_die_message(
          "internal error: list implementation: attempt to remove first element of empty list");
    }
    head_ = std::move(head_->next);
    if (--count_ == 0) tail_ = nullptr;
  }
  int size() const { return count_; }
  bool is_empty() const { return count_ == 0; }
  // Releases every node (one at a time, so a long list does not recurse).
  void clear() {
    while (head_ != nullptr) head_ = std::move(head_->next);
    tail_ = nullptr;
    count_ = 0;
  }
  // Appends copies of the other's values in order.
  void append(const linked_list& other) {
    for (const node_type* n = other.head_.get(); n != nullptr; n = n->next.get()) {
      push_back(n->value);
    }
  }
  // Clear, then append.
  void assign(const linked_list& other) {
    clear();
    append(other);
  }
  // Writes the values, head first, into the caller's array (at least size() long).
  void to_array(std::span<T> array) const {
    std::size_t i = 0;
    for (const node_type* n = head_.get(); n != nullptr; n = n->next.get()) array[i++] = n->value;
  }

 private:
  struct node_type {
    T value;
    std::unique_ptr<node_type> next;
  };
  std::unique_ptr<node_type> head_;
  node_type* tail_ = nullptr;
  int count_ = 0;
};

}  // namespace pelmo::fastshape
