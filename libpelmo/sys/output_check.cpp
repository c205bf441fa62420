// The output check: the stream's state after one more flush, and errno's text as the reason.
#include "sys/output_check.hpp"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace pelmo {

bool output_written(std::ostream& stream, std::string_view name, std::ostream& err) {
  // A write that failed earlier may leave its bytes in the buffer: clearing the state and
  // flushing once more retries them, so that errno names the reason of this stream.
  const bool failed_before = stream.fail();
  stream.clear();
  errno = 0;
  stream.flush();
  if (!failed_before && !stream.fail()) return true;
  const int reason = errno;
  stream.setstate(std::ios::badbit);
  err << "Error: " << name << ": " << (reason != 0 ? std::strerror(reason) : "write error") << '\n';
  err.flush();
  return false;
}

}  // namespace pelmo
