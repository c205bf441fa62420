// Fixed names that a reader outside the run finds by their name (the status file the model
// bench reads, the parameter files of the desk's detector program): a run holds such a name
// for as long as it may write it, so that a second run in the same folder never writes it
// meanwhile. The hold is an exclusive lock on an empty companion file beside the name,
// "." + name + ".lock", made at the hold and removed at its end (and when a signal ends the run).
#pragma once

#include <string>
#include <string_view>

namespace pelmo {

// The refusal of a name another run holds: "another <program> run is using <name> in this
// folder: wait for it to end, or run in another folder".
std::string held_elsewhere_text(std::string_view program, std::string_view path);

// The hold of one fixed name, released when the object goes.
class HeldName {
 public:
  // Tries to hold the name (a path, relative to the current folder) for a run of `program`.
  // A name that another run holds is not held; refusal() then tells why. A folder where the
  // companion cannot be made (read-only, or another user's link at its name) leaves the name
  // held without a lock: no run can make its own there either.
  HeldName(const std::string& path, std::string_view program);
  ~HeldName();
  HeldName(HeldName&& other) noexcept;
  HeldName& operator=(HeldName&&) = delete;
  HeldName(const HeldName&) = delete;
  HeldName& operator=(const HeldName&) = delete;

  bool held() const { return refusal_.empty(); }
  // Why the name is not held; empty when it is.
  const std::string& refusal() const { return refusal_; }

  // Lets the programs this run starts from now on take the name as held for them: they run as
  // part of this run (the bench starting the tool whose status it then reads).
  void share_with_started_programs();

 private:
  void release() noexcept;

  std::string companion_;  // absolute path of the lock file
  std::string refusal_;
  int descriptor_ = -1;    // the locked companion, -1 when none is held here
  int ticket_ = 0;         // its registration for removal on a signal
  bool shared_ = false;
};

// Holds the name for the whole run of `program`, or stops the run with held_elsewhere_text.
HeldName hold_fixed_name(const std::string& path, std::string_view program);

}  // namespace pelmo
