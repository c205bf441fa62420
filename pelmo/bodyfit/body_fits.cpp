// The body fits: start values from the sphere-equivalent radius, the questions of the dialogue,
// NL2SOL on calcr (with the target volume carried behind the fitted points), the final model
// curve, chi and the fitted volume, and the result files <stem>-<short>.dat and
// <stem>-bodies.dat.
#include <cmath>

#include "bodyfit.hpp"
#include "num/desk_fit_residuals.hpp"  // for nl2res
#include "num/nl2sol.hpp"              // for nl2sno, nl_control
#include "sys/dialogue.hpp"            // for askdnum
#include "sys/format.hpp"              // for format_text, write_list_directed
#include "sys/units.hpp"               // for write_line, write_result_lines

namespace pelmo::bodyfit {

namespace {

constexpr int screen = console_output_unit;
constexpr double pi = 3.141592653589793;
constexpr const char* summary_format =
    "(A8,A3,F7.2,A3,F7.2,A3,F7.2,A3,I4,A4,E8.2,A4,E8.2,A5,F6.3)";
constexpr const char* row_format = "(F8.5,20E15.6)";
constexpr const char* bodies_header = "Exp Err Ellips Ell2ax Cylind Cylell Cylhol Parall";

// The title line and the questions of each type: (prompt, parameter index) pairs.
struct Questions {
  const char* title;
  std::vector<std::pair<const char*, int>> asked;
};

const Questions& questions_of(int type) {
  static const Questions table[] = {
      {"Fitting with ellips body",
       {{"Input initial semiaxis a", 0}, {"Input initial semiaxis b", 1},
        {"Input initial semiaxis c", 2}}},
      {"Fitting with ellips of revolution body",
       {{"Input initial semiaxis a", 0}, {"Input initial semiaxis c", 2}}},
      {"Fitting with cylinder body",
       {{"Input initial cylinder radius", 0}, {"Input initial cylinder height", 2}}},
      {"Fitting with elliptic cylinder body",
       {{"Input initial cylinder radius a ", 0}, {"Input initial cylinder radius b ", 1},
        {"Input initial cylinder height", 2}}},
      {"Fitting with hole cylinder body",
       {{"Input initial cylinder outer radius", 0}, {"Input initial cylinder height", 2}}},
      {"Fitting with parallelepiped body",
       {{"Input initial prisma side a", 0}, {"Input initial prisma side b", 1},
        {"Input initial prisma side c", 2}}},
      {"Fitting with sphere shell body",
       {{"Input initial outer sphere radius", 0}, {"Input initial inner sphere radius", 1}}},
  };
  return table[type - 1];
}

// x1..x3 from the start radius R.
std::vector<double> start_values(int type, double r, double scale) {
  switch (type) {
    case body_cylind:
    case body_cylell: return {r / 2, r / 2, 1.33 * r, scale};
    case body_cylhol: return {r / 2, 0, 1.33 * r, scale};
    case body_holsph: return {r, 0.1 * r, r, scale};
    default: return {r, r, r, scale};
  }
}

// The volume of the reported body, with the full-precision π.
double fitted_volume(int type, const std::vector<double>& x) {
  const double a = std::fabs(x[0]), b = std::fabs(x[1]), c = std::fabs(x[2]);
  switch (type) {
    case body_ellips: return 4 * pi / 3 * a * b * c;
    case body_ell2ax: return 4 * pi / 3 * x[0] * x[0] * c;
    case body_cylind: return pi * x[0] * x[0] * c;
    case body_cylell: return pi * a * b * c;
    case body_cylhol: {
      const double st = std::sin(x[1]);
      const double r = std::fabs(x[0] * st * st);
      return pi * c * (x[0] * x[0] - r * r);
    }
    case body_parall: return a * b * c;
    case body_holsph: return 4 * pi / 3 * (a * a * a - b * b * b);
    default: return 0;
  }
}

// The dimension labels of the summary line.
struct Labels {
  const char *first, *second, *third;
};

Labels labels_of(int type) {
  switch (type) {
    case body_cylind: return {" r=", " r=", " h="};
    case body_cylell: return {" a=", " b=", " h="};
    case body_cylhol: return {" r=", " x=", " h="};
    default: return {" a=", " b=", " c="};
  }
}


}  // namespace

void fit_with_nl2sol(FitContext& context, std::vector<double>& x, int residuals,
                     int iteration_limit) {
  NlControl& control = nl_control();
  control.fdStep = 3.0e-8;
  control.stepBound = 10.0;
  control.maxIter = iteration_limit;
  control.outLevel = 0;
  const int p = static_cast<int>(x.size());
  std::vector<int> iv(188, 0);
  std::vector<double> v(static_cast<std::size_t>(nl2sol_v_length(residuals, p)));
  nl2sno(residuals, p, x.data(),
         nl2res([&](int np, const double* xs, int m, double* r) { calcr(context, np, xs, m, r); }),
         iv.data(), v.data());
}

const char* short_name(int type) {
  static const char* names[] = {"ellips", "ell2ax", "cylind", "cylell",
                                "cylhol", "parall", "holsph"};
  return type >= 1 && type <= 7 ? names[type - 1] : "";
}

std::string summary_line(const BodyResult& r) {
  const Labels l = labels_of(r.type);
  return format_text(summary_format,
                     {std::string(short_name(r.type)) + ": ", l.first, r.d1, l.second, r.d2,
                      l.third, r.d3, " N= ", r.fit_points, "Ve= ", r.target_volume, "Vc= ",
                      r.volume, " Chi= ", r.chi});
}

std::vector<std::string> data_rows(const Curve& curve, const std::vector<BodyResult>& results) {
  std::vector<std::string> rows;
  for (int j = 0; j < curve.n(); ++j) {
    std::vector<FormatValue> values = {curve.s[j], curve.intensity[j], curve.sigma[j]};
    for (const BodyResult& r : results) values.emplace_back(r.model[j]);
    rows.push_back(format_text(row_format, values));
  }
  return rows;
}

std::string output_stem(const std::string& file) {
  const std::size_t separator = file.find_last_of("/\\");
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) {
    return file;
  }
  return file.substr(0, dot);
}

BodyResult fit_body(FitContext& context, const Curve& curve, const Preliminaries& start,
                    int type, bool batch) {
  std::vector<double> x = start_values(type, start.radius, start.start_scale);
  if (!batch) {
    const Questions& q = questions_of(type);
    write_list_directed(screen, {q.title});
    for (const auto& [prompt, index] : q.asked) askdnum(prompt, x[index]);
    if (type == body_cylhol) x[1] = 0;
  }
  const int n_fit = start.fit_points;
  const double kept = context.intensity[n_fit];
  context.intensity[n_fit] = start.target_volume * start.target_volume;
  context.body_type = type;
  fit_with_nl2sol(context, x, n_fit + 1, 1000000000);
  context.intensity[n_fit] = kept;

  std::vector<double> model(static_cast<std::size_t>(curve.n()));
  body_intensity(context.tables, type, x.data(), curve.n(), curve.s,
                 type <= body_ell2ax ? -1.0 : 1.0, model);
  BodyResult r;
  r.type = type;
  if (type == body_ell2ax || type == body_cylind) x[1] = x[0];
  if (type == body_holsph) {
    if (std::fabs(x[1]) > std::fabs(x[0])) std::swap(x[0], x[1]);
    x[2] = 0;
  }
  double sum = 0;
  for (int j = 0; j < n_fit; ++j) {
    const double d = (curve.intensity[j] - x[3] * model[j]) / curve.sigma[j];
    sum += d * d;
  }
  r.chi = std::sqrt(sum / (n_fit - 1));
  r.volume = fitted_volume(type, x);
  r.d1 = std::fabs(x[0]);
  r.d2 = std::fabs(x[1]);
  r.d3 = std::fabs(x[2]);
  if (type == body_cylhol) {
    const double st = std::sin(x[1]);
    r.d2 = std::fabs(x[0] * st * st);
  }
  r.scale = std::fabs(x[3]);
  r.fit_points = n_fit;
  r.target_volume = start.target_volume;
  r.model = model;
  for (double& m : r.model) m *= x[3];
  return r;
}

std::vector<BodyResult> fit_bodies(FitContext& context, const Curve& curve,
                                   const Preliminaries& start, int type, bool batch,
                                   const std::string& file) {
  std::vector<BodyResult> results;
  const std::string stem = output_stem(file);
  if (type >= body_ellips && type <= body_holsph) {
    results.push_back(fit_body(context, curve, start, type, batch));
    std::vector<std::string> lines = {summary_line(results[0])};
    for (std::string& row : data_rows(curve, results)) lines.push_back(std::move(row));
    write_result_lines(stem + "-" + short_name(type) + ".dat", lines);
    write_line(screen, lines[0]);
    return results;
  }
  if (type != all_bodies) return results;
  for (int t = body_ellips; t <= body_holsph; ++t) {
    results.push_back(fit_body(context, curve, start, t, batch));
  }
  std::vector<std::string> lines = {bodies_header};
  for (int t = 0; t < 6; ++t) lines.push_back(summary_line(results[t]));
  // The combined file carries each model with the magnitude of its scale, |x4|·M (M >= 0).
  std::vector<BodyResult> magnitudes = results;
  for (BodyResult& r : magnitudes) {
    for (double& m : r.model) m = std::fabs(m);
  }
  for (std::string& row : data_rows(curve, magnitudes)) lines.push_back(std::move(row));
  write_result_lines(stem + "-bodies.dat", lines);
  for (const BodyResult& r : results) write_line(screen, summary_line(r));
  return magnitudes;
}

}  // namespace pelmo::bodyfit
