// The pdis program: its banner and the jobs one after the other until NEXTJOB says no.
#pragma once

namespace pelmo::pdis {

// Runs the program on the console; a fatal stop throws Failure.
void run_pdis();

}  // namespace pelmo::pdis
