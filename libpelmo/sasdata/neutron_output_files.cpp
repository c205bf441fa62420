// Intensity and fit files of a neutron model, written through the format interpreter.
#include "sasdata/neutron_output_files.hpp"

#include "sys/fixed_text.hpp"  // for padded_text, significant_part
#include "sys/format.hpp"      // for write_formatted
#include "sys/units.hpp"       // for open_unit, close_unit, write_line

namespace pelmo {

bool write_neutron_intensity_file(int unit, const std::string& path,
                                  const NeutronIntensityTitle& title, std::span<const double> s,
                                  std::span<const double> intensity, std::span<const double> g,
                                  const PartialIntensities& p) {
  if (open_unit(unit, path) != 0) return false;
  bool ok = write_formatted(unit,
                            "( ' Dif/Atom/Shape/Bord ',A12, ' Dro:', F7.4,                     "
                            "' Ra:', F7.4,' Rg:',F5.2, ' Vtot:',F8.0)",
                            {padded_text(title.pdb_name, 12), title.shell_contrast,
                             title.atomic_radius, title.rg, title.volume}) == 0;
  const double d = title.shell_contrast;
  for (std::size_t j = 0; j < s.size(); ++j) {
    ok = ok && write_formatted(unit, "(6E14.6)",
                               {s[j], intensity[j], p.atoms[j], 0.0001 * g[j] * g[j] * p.excluded[j],
                                0.0001 * d * d * p.border[j]}) == 0;
  }
  return close_unit(unit) == 0 && ok;
}

bool write_neutron_fit_file(int unit, const std::string& path, const std::string& title,
                            std::span<const double> s, std::span<const double> data,
                            std::span<const double> fit) {
  if (open_unit(unit, path) != 0) return false;
  bool ok = write_line(unit, significant_part(title)) == 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The fit takes a first point at s = 0 at 1e-8 (single precision); the file shows 0.
    const double shown = i == 0 && s[0] == static_cast<double>(1e-8f) ? 0.0 : s[i];
    ok = ok && write_formatted(unit, "(6E14.6)", {shown, data[i], fit[i]}) == 0;
  }
  return close_unit(unit) == 0 && ok;
}

}  // namespace pelmo
