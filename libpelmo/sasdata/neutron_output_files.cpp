// Intensity and fit files of a neutron model: the neutron title and columns on the shared
// curve table.
#include "sasdata/neutron_output_files.hpp"

#include <vector>

#include "sasdata/atom_program_outputs.hpp"  // for write_curve_table
#include "sys/fixed_text.hpp"                // for padded_text, significant_part
#include "sys/format.hpp"                    // for format_text

namespace pelmo {

bool write_neutron_intensity_file(int unit, const std::string& path,
                                  const NeutronIntensityTitle& title, std::span<const double> s,
                                  std::span<const double> intensity, std::span<const double> g,
                                  const PartialIntensities& p) {
  const std::string line = format_text(
      "( ' Dif/Atom/Shape/Bord ',A12, ' Dro:', F7.4,                     "
      "' Ra:', F7.4,' Rg:',F5.2, ' Vtot:',F8.0)",
      {padded_text(title.pdb_name, 12), title.shell_contrast, title.atomic_radius, title.rg,
       title.volume});
  const double d = title.shell_contrast;
  std::vector<double> excluded(s.size()), border(s.size());
  for (std::size_t j = 0; j < s.size(); ++j) {
    excluded[j] = 0.0001 * g[j] * g[j] * p.excluded[j];
    border[j] = 0.0001 * d * d * p.border[j];
  }
  return write_curve_table(unit, path, line, "(6E14.6)",
                           {s, intensity, std::span<const double>(p.atoms).first(s.size()),
                            excluded, border});
}

bool write_neutron_fit_file(int unit, const std::string& path, const std::string& title,
                            std::span<const double> s, std::span<const double> data,
                            std::span<const double> fit) {
  // The fit takes a first point at s = 0 at 1e-8 (single precision); the file shows 0.
  std::vector<double> shown(s.begin(), s.end());
  if (!shown.empty() && shown[0] == static_cast<double>(1e-8f)) shown[0] = 0.0;
  return write_curve_table(unit, path, significant_part(title), "(6E14.6)", {shown, data, fit});
}

}  // namespace pelmo
