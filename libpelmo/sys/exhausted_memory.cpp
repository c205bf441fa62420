// The exhausted-memory end of a run: the two exceptions the standard library throws for it.
#include "sys/exhausted_memory.hpp"

#include <new>
#include <stdexcept>

namespace pelmo {

bool ends_in_exhausted_memory(const std::function<void()>& body) {
  // The unwinding gives back what the run held, so that the caller can still write its line.
  try {
    body();
  } catch (const std::bad_alloc&) {
    return true;
  } catch (const std::length_error&) {
    return true;
  }
  return false;
}

}  // namespace pelmo
