// One environment variable changed for a test's scope: set or removed as the test asks, and its
// value before the first change (or its absence) restored when the scope ends.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace pelmo::testing {

class ScopedVariable {
 public:
  explicit ScopedVariable(std::string name) : name_(std::move(name)) {
    const char* value = std::getenv(name_.c_str());
    if (value) saved_ = value;
  }
  ~ScopedVariable() {
    if (saved_) {
      setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

  void set(const std::string& value) const { setenv(name_.c_str(), value.c_str(), 1); }
  void unset() const { unsetenv(name_.c_str()); }

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace pelmo::testing
