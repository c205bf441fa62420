// Writes small distance-distribution (.out) files with the marker lines and fixed columns the
// reader relies on: banner, input file, run title, real-space range, alpha/Rg line, the
// reciprocal table (5E12.4, extrapolated rows with only s and I reg) and the p(r) table.
#pragma once

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "sys/format.hpp"

namespace pelmo::fastshape::testing {

struct pdis_run {
  std::string title = "synthetic sphere";
  std::string input_file = "sphere.dat";
  double dmax = 60.0;
  double rg = 23.24;
  std::vector<std::array<double, 5>> curve;  // s, J exp, error, J reg, I reg (0s: extrapolated)
  std::vector<std::array<double, 3>> pr;     // r, p, error
  bool upper_case = true;
};

inline std::string pdis_run_text(const pdis_run& run) {
  std::string text;
  auto line = [&](const std::string& l) { text += l + "\n"; };
  line("           ####    P D I S    ####    version 1");
  line("");
  line(format_text("(A,A)", {"   *******    Input file    :  ", run.input_file}));
  line(format_text("(A,A)", {run.upper_case ? " Run title: " : " run title: ", run.title}));
  line(format_text("(A,F9.2,A,F9.2)",
                   {run.upper_case ? "  Real space range   :     from " : "  real space range   :     from ",
                    0.0, "  to  ", run.dmax}));
  line(format_text("(A,E11.3,A,E11.3,A,E11.3)",
                   {run.upper_case ? "  Current ALPHA         : " : "  current alpha         : ", 1.5,
                    "   Rg :", run.rg, "   I(0) : ", 1000.0}));
  line("");
  line("      S          J EXP       ERROR       J REG       I REG");
  line("");
  for (const auto& row : run.curve) {
    if (row[1] == 0 && row[2] == 0 && row[3] == 0) {
      line(format_text("(E12.4,36X,E12.4)", {row[0], row[4]}));
    } else {
      line(format_text("(5E12.4)", {row[0], row[1], row[2], row[3], row[4]}));
    }
  }
  line("");
  line("");
  line(" Distance distribution  function of particle");
  line("");
  line("       R          P(R)      ERROR");
  line("");
  for (const auto& row : run.pr) line(format_text("(3E12.4)", {row[0], row[1], row[2]}));
  return text;
}

inline void write_pdis_file(const std::string& path, const std::vector<pdis_run>& runs) {
  std::ofstream out(path);
  for (const auto& run : runs) out << pdis_run_text(run);
}

}  // namespace pelmo::fastshape::testing
