// Writers of the result file's header, final results and distribution.
#include "result_file.hpp"

#include "error_estimation.hpp"  // for real_space_line
#include "sys/fixed_text.hpp"    // for padded_text
#include "sys/format.hpp"        // for write_formatted

namespace pelmo::pdis {

namespace {

// Writes the text of a results report through Fortran-style formats, to a unit that the caller
// supplies. The final results go out in a fixed order: the criteria table, the ranges and ALPHA
// values, then the extrapolated rows followed by the measured points. The distribution part takes
// its titles from one table indexed by job type, then lists its points and closes with the
// reciprocal and real space values. Nothing is remembered between calls, so the parts stand in the
// file in the order the caller asks for them.
struct DistributionHeading {
  std::string_view first, second, columns;
};

// Indexed directly by job_type, so the order of the rows matters and job_type must lie in 0 to 6.
// Row 2 has no title because write_distribution composes it from the power. Rows 5 and 6 alone
// have a second text, and its presence is what brings out the line with rad56.
constexpr DistributionHeading headings[] = {
    {" Distance distribution  function of particle  ", "", "R          P(R)      ERROR"},
    {" Volume distribution function of hard spheres ", "", "R     Volume(R)      ERROR"},
    {"", "", "R       Size(R)      ERROR"},
    {" Characteristic function of particle thickness", "", "R     GAMMAt(R)      ERROR"},
    {" Distance distribution function of cross-section", "", "R     GAMMAc(R)      ERROR"},
    {" Length distribution function of long cylinders ", "           with radius ",
     "H     Length(H)      ERROR"},
    {" Surface distribution function of spherical shells", "       with relative thickness  ",
     "R    Surface(R)      ERROR"},
};

// The pointer to member picks which field of the six criteria forms this row. The labels are ten
// characters wide to fill A10 and keep the columns aligned.
void write_row(int unit, std::string_view label, const Criteria& c, double Criterion::*member) {
  const auto& r = c.rows;
  write_formatted(unit, "(A10,6F10.3)", {label, r[0].*member, r[1].*member, r[2].*member,
                                         r[3].*member, r[4].*member, r[5].*member});
}

}  // namespace

void write_result_header(int unit, const LocalClock& clock) {
  write_formatted(unit, "(/10X,' ####    P D I S   ---  ',A,'    ####'/)",
                  {padded_text(version_text, 31)});
  write_formatted(unit, "(50X,A)", {weekday_stamp_text(clock)});
}

void write_criteria_table(int unit, const Criteria& c) {
  const auto& r = c.rows;
  write_formatted(unit, "(A10,6A10)",
                  {" Parameter", r[0].name, r[1].name, r[2].name, r[3].name, r[4].name, r[5].name});
  write_row(unit, " Weight   ", c, &Criterion::weight);
  write_row(unit, " Sigma    ", c, &Criterion::sigma);
  write_row(unit, " Ideal    ", c, &Criterion::ideal);
  write_row(unit, " Current  ", c, &Criterion::value);
  write_formatted(unit, "(16X,A)", {"- - - - - - - - - - - - - - - - - - - - - - - - - "});
  write_row(unit, " Estimate ", c, &Criterion::estimate);
}

void write_final_results(int unit, const FinalResults& f) {
  write_formatted(unit, "(/10X,'   ####            Final results            ####'/)");
  write_criteria_table(unit, f.criteria);
  write_formatted(unit, "()");
  write_formatted(unit, "('  Angular   range    :     from ',F9.4,'   to ',F9.4)",
                  {f.s_first, f.s_last});
  write_formatted(unit, "('  Real space range   :     from ',F9.2,'   to ',F9.2/)",
                  {f.rmin, f.rmax});
  write_formatted(unit, "('  Highest ALPHA (theor) : ',E11.3,15X,'  JOB =',I2)",
                  {f.highest_alpha, f.job_type});
  write_formatted(unit, "('  Current ALPHA         : ',E11.3,'   Rg :',E11.3,'   I(0) : ',E11.3/)",
                  {f.alpha, f.rg_reciprocal, f.i0_reciprocal});
  write_formatted(unit, "(10X,' Total  estimate : ',F5.3,'  which is ',A,' solution')",
                  {f.criteria.total, grade_text(f.criteria.total)});
  write_formatted(unit, "(/6X,'S',10X,'J EXP',7X,'ERROR',7X,'J REG',7X,'I REG'/)");
  // The 36 blanks stand for three E12.4 columns (J EXP, ERROR, J REG), so the intensity lands in
  // columns 49 to 60, under I REG.
  for (std::size_t k = 0; k < f.small_s.size(); ++k) {
    write_formatted(unit, "(E12.4,36X,E12.4)", {f.small_s[k], f.small_intensity[k]});
  }
  // s sets the number of rows; the other four vectors are read at the same index and must be at
  // least as long.
  for (std::size_t i = 0; i < f.s.size(); ++i) {
    write_formatted(unit, "(5E12.4)", {f.s[i], f.j_exp[i], f.error[i], f.j_reg[i], f.i_reg[i]});
  }
}

void write_distribution(int unit, const DistributionResults& d) {
  const DistributionHeading& heading = headings[d.job_type];
  if (d.job_type == 2) {
    // I1 has room for one digit, so power must lie in 0 to 9.
    write_formatted(unit, "(/10X,' Size (NUMBER*R**',I1,') distribution function')", {d.power});
  } else {
    write_formatted(unit, "(/10X,A)", {heading.first});
  }
  if (!heading.second.empty()) {
    write_formatted(unit, "(10X,A,E12.3)", {heading.second, d.rad56});
  }
  write_formatted(unit, "(//7X,A/)", {heading.columns});
  for (std::size_t k = 0; k < d.r.size(); ++k) {
    write_formatted(unit, "(3E12.4)", {d.r[k], d.p[k], d.p_error[k]});
  }
  write_formatted(unit, "(10X,'Reciprocal space: Rg = ',F7.2,5X,', I(0) = ',E12.4)",
                  {d.rg_reciprocal, d.i0_reciprocal});
  write_formatted(unit, "(A)", {real_space_line(d.rg_real, d.rg_error, d.i0_real, d.i0_error)});
}

}  // namespace pelmo::pdis
