// The body fits: start values from the sphere-equivalent radius (the cylinders' and the
// ellipsoid of revolution's also from a scan of their aspect ratio, the hollow bodies' from a
// scan of their inner fraction too, the scale from a linear fit), the questions of the
// dialogue, NL2SOL on calcr (with the target volume carried behind the fitted points), the
// final model curve, chi and the fitted volume, and the result files <stem>-<short>.dat and
// <stem>-bodies.dat.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "bodyfit.hpp"
#include "num/desk_fit_residuals.hpp"  // for nl2res
#include "num/nl2sol.hpp"              // for nl2sno, nl_control
#include "sys/captions.hpp"            // for outdnum
#include "sys/dialogue.hpp"            // for askdnum
#include "sys/format.hpp"              // for format_text, write_list_directed
#include "sys/units.hpp"               // for write_line, write_result_lines

namespace pelmo::bodyfit {

namespace {

constexpr int screen = console_output_unit;
constexpr double pi = 3.141592653589793;
constexpr const char* summary_format =
    "(A8,A3,F7.2,A3,F7.2,A3,F7.2,A3,I4,A4,E8.2,A4,E8.2,A5,F6.3)";
// The same line for a chi that F6.3 cannot hold: chi in exponent form.
constexpr const char* wide_chi_format =
    "(A8,A3,F7.2,A3,F7.2,A3,F7.2,A3,I4,A4,E8.2,A4,E8.2,A5,E10.3)";
// The largest chi F6.3 writes.
constexpr double widest_fixed_chi = 99.9995;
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

// The middle of the shape parameter's range [0, π/2]: the inner radius half the outer. At the
// ends of the range the intensity does not change with t to first order, so a fit started there
// never moves it.
constexpr double middle_shape = pi / 4;
// The fewest and most parts of the outer radius a hollow sphere's start inner radius may be.
constexpr double thinnest_core = 0.01, thickest_core = 0.99;
// Aspect ratios of the scanned starts: a geometric series over a factor 100, from h/r = 0.2 for
// the cylinders (h/2r from 0.1 to 10) and from c/a = 0.1 for the ellipsoid of revolution.
constexpr int aspect_steps = 25;
constexpr double aspect_factor = 1.2115276586285884;  // 100^(1/24)
constexpr double least_cylinder_aspect = 0.2, least_spheroid_aspect = 0.1;
// The inner fractions r/R of the hollow bodies' scanned starts, and the factors on the hollow
// sphere's outer radius of the measured Rg.
constexpr double inner_fractions[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
constexpr double radius_factors[] = {0.94, 0.97, 1.0, 1.03, 1.06};
constexpr double root_three_fifths = 0.7745966692414834;
constexpr int body_iteration_limit = 1000000000;
// The most starts fitted for a body with several valleys.
constexpr std::size_t most_fits = 3;

// x1..x3 from the start radius R. The hollow sphere's x2 is its inner radius here, as asked;
// fit_body turns it into the shape parameter.
std::vector<double> start_values(int type, double r, double scale) {
  switch (type) {
    case body_cylind:
    case body_cylell: return {r / 2, r / 2, 1.33 * r, scale};
    case body_cylhol: return {r / 2, middle_shape, 1.33 * r, scale};
    case body_holsph: return {r, 0.1 * r, r, scale};
    default: return {r, r, r, scale};
  }
}

// The shape parameter t of the inner radius r of a hollow sphere, r = R·sin²(t), kept inside
// the range where the intensity changes with t.
double shape_of_inner_radius(double inner, double outer) {
  const double ratio = outer == 0 ? 0 : std::fabs(inner / outer);
  return std::asin(std::sqrt(std::clamp(ratio, thinnest_core, thickest_core)));
}

// The sum of squares of calcr at x.
double objective(FitContext& context, const std::vector<double>& x, int residuals) {
  std::vector<double> r(static_cast<std::size_t>(residuals));
  calcr(context, static_cast<int>(x.size()), x.data(), residuals, r.data());
  double sum = 0;
  for (double v : r) sum += v * v;
  return sum;
}

// The scale x4 that fits the body of x1..x3 best to the first n_fit points under calcr's
// weights s²/σ (a linear least-squares problem); 0 for a body without intensity there.
double best_scale(FitContext& context, const std::vector<double>& x, int n_fit) {
  std::vector<double> model(static_cast<std::size_t>(n_fit));
  body_intensity(context.tables, context.body_type, x.data(), n_fit, context.s, -1.0, model);
  double numerator = 0, denominator = 0;
  for (int j = 0; j < n_fit; ++j) {
    const double w = std::pow(context.s[j] * context.s[j] / context.sigma[j], 2);
    numerator += w * context.intensity[j] * model[j];
    denominator += w * model[j] * model[j];
  }
  return denominator > 0 && std::isfinite(numerator / denominator) ? numerator / denominator : 0;
}

// The squared radii of gyration of a cylinder of radius 1 and height k, of an ellipsoid of
// revolution of equatorial semi-axis 1 and polar semi-axis k, and of a hollow cylinder of outer
// radius 1, inner radius f and height k.
double cylinder_unit_rg2(double k) { return 0.5 + k * k / 12; }
double spheroid_unit_rg2(double k) { return (2 + k * k) / 5; }
double hollow_cylinder_unit_rg2(double f, double k) { return (1 + f * f) / 2 + k * k / 12; }
// ... and of a hollow sphere of outer radius 1 and inner radius f < 1.
double hollow_sphere_unit_rg2(double f) {
  return 0.6 * (1 - std::pow(f, 5)) / (1 - std::pow(f, 3));
}

// Starts on a grid of shapes, row by row: along a row one size grows (the aspect ratio, the
// hollow sphere's outer radius), from row to row the inner fraction of a hollow body changes; a
// family of one row varies the aspect ratio alone.
struct ShapeGrid {
  int rows = 0, columns = 0;
  std::vector<std::vector<double>> members;  // rows · columns starts, row by row
  // Every member is fitted, not only the lowest ones of the valleys.
  bool every_member = false;
};

// The aspect ratios of the scanned starts: a geometric series from least.
std::vector<double> aspect_ratios(double least) {
  std::vector<double> ratios;
  double k = least;
  for (int step = 0; step < aspect_steps; ++step, k *= aspect_factor) ratios.push_back(k);
  return ratios;
}

// Bodies x1 = x2 = r, x3 = k·r of the radius of gyration rg, the aspect ratios k a geometric
// series from least; unit_rg2(k) is the squared radius of gyration of the body with r = 1. The
// round cross-section serves the elliptic cylinder too: its fit splits the semi-axes.
ShapeGrid aspect_family(double rg, double least, double (*unit_rg2)(double)) {
  ShapeGrid grid{1, aspect_steps, {}};
  for (double k : aspect_ratios(least)) {
    const double r = rg / std::sqrt(unit_rg2(k));
    grid.members.push_back({r, r, k * r, 0});
  }
  return grid;
}

// Hollow cylinders of the radius of gyration rg: one row per inner fraction f = r/R (the shape
// parameter t = asin √f), the aspect ratios h/R along it. A fit from one inner fraction slides
// towards the full cylinder, where the intensity no longer changes with t.
ShapeGrid hollow_cylinder_family(double rg) {
  ShapeGrid grid{static_cast<int>(std::size(inner_fractions)), aspect_steps, {}};
  for (double f : inner_fractions) {
    const double t = std::asin(std::sqrt(f));
    for (double k : aspect_ratios(least_cylinder_aspect)) {
      const double r = rg / std::sqrt(hollow_cylinder_unit_rg2(f, k));
      grid.members.push_back({r, t, k * r, 0});
    }
  }
  return grid;
}

// Hollow spheres about the radius of gyration rg: one row per inner fraction f = r/R, the outer
// radius of that Rg times the radius factors along it. The data fix the zeros of the shell's
// amplitude sharply, so that its objective is a narrow curved ravine in (R, r) with several
// minima along it: the objective at a start does not tell where its fit ends, and every member
// is fitted (the intensity is analytic and cheap).
ShapeGrid hollow_sphere_family(double rg) {
  ShapeGrid grid{static_cast<int>(std::size(inner_fractions)),
                 static_cast<int>(std::size(radius_factors)), {}, true};
  for (double f : inner_fractions) {
    const double t = std::asin(std::sqrt(f));
    for (double g : radius_factors) {
      const double r = g * rg / std::sqrt(hollow_sphere_unit_rg2(f));
      grid.members.push_back({r, t, r, 0});
    }
  }
  return grid;
}

// The family of starts of a body whose fit has valleys along its shape (an elongated and a
// flattened body scatter alike at small angles; a thick and a thin wall too), empty for the
// other bodies.
ShapeGrid valley_family(int type, double rg) {
  switch (type) {
    case body_ell2ax: return aspect_family(rg, least_spheroid_aspect, spheroid_unit_rg2);
    case body_cylind:
    case body_cylell: return aspect_family(rg, least_cylinder_aspect, cylinder_unit_rg2);
    case body_cylhol: return hollow_cylinder_family(rg);
    case body_holsph: return hollow_sphere_family(rg);
    default: return {};
  }
}

// Whether member k of the grid lies in a valley of the objective values f: below its
// neighbours before it in its row and column, not above those after it.
bool in_valley(const ShapeGrid& grid, const std::vector<double>& f, int k) {
  const int row = k / grid.columns, column = k % grid.columns;
  const bool left = column == 0 || f[k] < f[k - 1];
  const bool right = column + 1 == grid.columns || f[k] <= f[k + 1];
  const bool up = row == 0 || f[k] < f[k - grid.columns];
  const bool down = row + 1 == grid.rows || f[k] <= f[k + grid.columns];
  return left && right && up && down;
}

// The starts of a body whose objective has several valleys over a family of shapes, so that a
// fit from one fixed shape ends in whichever valley its first steps reach: the given start and
// the lowest members of the family's valleys, each at its best scale, the best first, at most
// most_fits of them (or the given start and every member, for a family fitted whole).
std::vector<std::vector<double>> valley_starts(FitContext& context, std::vector<double> given,
                                               ShapeGrid family, int n_fit) {
  std::vector<double> f;
  for (std::vector<double>& x : family.members) {
    x[3] = best_scale(context, x, n_fit);
    f.push_back(objective(context, x, n_fit + 1));
  }
  given[3] = best_scale(context, given, n_fit);
  std::vector<std::pair<double, std::vector<double>>> starts = {
      {objective(context, given, n_fit + 1), given}};
  for (int k = 0; k < static_cast<int>(family.members.size()); ++k) {
    if (family.every_member || in_valley(family, f, k)) {
      starts.emplace_back(f[k], family.members[k]);
    }
  }
  std::stable_sort(starts.begin(), starts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (!family.every_member && starts.size() > most_fits) starts.resize(most_fits);
  std::vector<std::vector<double>> xs;
  for (auto& start : starts) xs.push_back(std::move(start.second));
  return xs;
}

// The fit of a body from x: the scale moves in units of its start, the dimensions in Å.
void fit_from(FitContext& context, std::vector<double>& x, int n_fit) {
  fit_with_nl2sol(context, x, n_fit + 1, body_iteration_limit, {1, 1, 1, std::fabs(x[3])});
}

// Fits from each start and keeps the fit with the smallest objective.
std::vector<double> best_of_fits(FitContext& context, std::vector<std::vector<double>> starts,
                                 int n_fit) {
  std::vector<double> best = starts.front();
  double least = std::numeric_limits<double>::infinity();
  for (std::vector<double>& x : starts) {
    fit_from(context, x, n_fit);
    const double f = objective(context, x, n_fit + 1);
    if (f < least) {
      least = f;
      best = x;
    }
  }
  return best;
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
    case body_holsph: {
      const double r = inner_radius(a, b);
      return 4 * pi / 3 * (a * a * a - r * r * r);
    }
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
                     int iteration_limit, std::vector<double> units) {
  NlControl& control = nl_control();
  control.fdStep = 3.0e-8;
  control.stepBound = 10.0;
  control.maxIter = iteration_limit;
  control.outLevel = 0;
  const int p = static_cast<int>(x.size());
  units.resize(x.size(), 1.0);
  std::vector<double> y(x.size());
  for (int j = 0; j < p; ++j) {
    if (units[j] == 0 || !std::isfinite(units[j])) units[j] = 1;
    y[j] = x[j] / units[j];
  }
  std::vector<int> iv(188, 0);
  std::vector<double> v(static_cast<std::size_t>(nl2sol_v_length(residuals, p)));
  std::vector<double> xs(x.size());
  nl2sno(residuals, p, y.data(),
         nl2res([&](int np, const double* ys, int m, double* r) {
           for (int j = 0; j < np; ++j) xs[j] = ys[j] * units[j];
           calcr(context, np, xs.data(), m, r);
         }),
         iv.data(), v.data());
  for (int j = 0; j < p; ++j) x[j] = y[j] * units[j];
}

const char* short_name(int type) {
  static const char* names[] = {"ellips", "ell2ax", "cylind", "cylell",
                                "cylhol", "parall", "holsph"};
  return type >= 1 && type <= 7 ? names[type - 1] : "";
}

std::string summary_line(const BodyResult& r) {
  const Labels l = labels_of(r.type);
  const bool fits = std::isfinite(r.chi) && std::fabs(r.chi) < widest_fixed_chi;
  return format_text(fits ? summary_format : wide_chi_format,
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
    if (type == body_cylhol) x[1] = middle_shape;
  }
  if (type == body_holsph) x[1] = shape_of_inner_radius(x[1], x[0]);
  if (type == body_cylhol || type == body_holsph) {
    outdnum(screen, "Start shape parameter t of the inner radius", x[1]);
    outdnum(screen, "Start inner radius R*sin^2(t)", inner_radius(std::fabs(x[0]), x[1]));
  }
  const int n_fit = start.fit_points;
  const double kept = context.intensity[n_fit];
  context.intensity[n_fit] = start.target_volume * start.target_volume;
  context.body_type = type;
  // A zero scale leaves the data residuals without slope in the dimensions, so that the first
  // steps follow the volume residual alone; the fit starts from the best scale instead.
  if (x[3] == 0) x[3] = best_scale(context, x, n_fit);
  ShapeGrid family = valley_family(type, start.radius * root_three_fifths);
  if (!family.members.empty()) {
    x = best_of_fits(context, valley_starts(context, x, std::move(family), n_fit), n_fit);
  } else {
    fit_from(context, x, n_fit);
  }
  context.intensity[n_fit] = kept;

  std::vector<double> model(static_cast<std::size_t>(curve.n()));
  body_intensity(context.tables, type, x.data(), curve.n(), curve.s,
                 type <= body_ell2ax ? -1.0 : 1.0, model);
  BodyResult r;
  r.type = type;
  if (type == body_ell2ax || type == body_cylind) x[1] = x[0];
  if (type == body_holsph) x[2] = 0;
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
  // The hollow bodies report the inner radius their intensity used.
  if (type == body_cylhol) {
    const double st = std::sin(x[1]);
    r.d2 = std::fabs(x[0] * st * st);
  }
  if (type == body_holsph) r.d2 = inner_radius(r.d1, x[1]);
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
