// What a run must not leave behind when SIGHUP, SIGINT, SIGQUIT or SIGTERM ends it: the
// temporaries of its results, its scratch files and folders, and the logs it made that are
// still empty. The handler removes them with async-signal-safe calls only and then lets the signal end the
// process as it would have (a program that set its own handler, or ignores the signal, keeps
// its own way).
#pragma once

#include <string>

namespace pelmo {

// How an interrupted run treats a registered path.
enum class InterruptCleanup {
  remove,           // a temporary or a scratch file: always removed
  remove_if_empty,  // a log the run made: removed only while it holds no byte
  remove_folder,    // a scratch folder of the run: removed (when empty) after the files
  scratch_folder    // the run's own scratch folder: every file in it, then the folder
};

// A registration; 0 when none was made (the table is full or the path too long: the file then
// stays after an interrupt, as it would without the table).
using CleanupTicket = int;

// Registers a path for removal should a signal end the run.
CleanupTicket remove_on_interrupt(const std::string& path,
                                  InterruptCleanup how = InterruptCleanup::remove);
// Withdraws a registration (the file was renamed, kept or removed); 0 is ignored.
void forget_on_interrupt(CleanupTicket ticket) noexcept;
// Removes every registered path as an interrupt would, and forgets them: for tests.
void remove_registered_now() noexcept;

}  // namespace pelmo
