// The save file of an atomic model: unformatted records of 32-bit integers and 64-bit reals,
// in the order of the model's computation, so that a later run restores the amplitudes
// without the atoms.
#include "sasdata/atom_model_data.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "sasdata/geometry.hpp"          // for agrid, angular_tables
#include "sasdata/multipole_tables.hpp"  // for packed_count
#include "sys/fixed_text.hpp"            // for padded_text, significant_part
#include "sys/units.hpp"                 // for write_unformatted, read_unformatted

namespace pelmo {

namespace {

// Packs a model into byte records, writes them to an unformatted file and restores the model from
// them. Writer and reader list the fields by hand, so any change of order, type or width has to be
// made in both. The reader fetches every record it needs before unpacking, then checks the sizes,
// rebuilds the angular tables and fills the amplitude sets. It stores straight into the caller's
// model, so that model is usable only after a true result.
constexpr double pi = 3.141592653589793;

// A record being packed or unpacked.
class Record {
 public:
  Record() = default;
  explicit Record(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}
  void put_int(std::int32_t v) { put(&v, 4); }
  void put_real(double v) { put(&v, 8); }
  void put_text(const std::string& text, std::size_t length) {
    const std::string padded = padded_text(text, length);
    put(padded.data(), length);
  }
  bool get_int(int& v) {
    std::int32_t x = 0;
    if (!get(&x, 4)) return false;
    v = x;
    return true;
  }
  bool get_real(double& v) { return get(&v, 8); }
  bool get_text(std::string& text, std::size_t length) {
    text.assign(length, ' ');
    return get(text.data(), length);
  }
  std::size_t remaining() const { return bytes_.size() - at_; }
  const std::vector<std::byte>& bytes() const { return bytes_; }

 private:
  void put(const void* p, std::size_t n) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + n);
    std::memcpy(bytes_.data() + at, p, n);
  }
  // The length test comes before the copy and the cursor moves only on success, so at_ never
  // passes the end and the unsigned subtraction in remaining() cannot wrap.
  bool get(void* p, std::size_t n) {
    if (remaining() < n) return false;
    std::memcpy(p, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }
  std::vector<std::byte> bytes_;
  std::size_t at_ = 0;
};

// Order: points outside, packed coefficients inside, both counted from 1, real part before
// imaginary. No size is stored with the set; get_set must run the same loops with the lmax and
// point count of the first record.
void put_set(Record& r, const AmplitudeSet& a, int lmax, int n) {
  for (int k = 1; k <= n; ++k) {
    for (int j = 1; j <= packed_count(lmax); ++j) {
      r.put_real(a(j, k).real());
      r.put_real(a(j, k).imag());
    }
  }
}

bool get_set(Record& r, AmplitudeSet& a, int lmax, int n) {
  for (int k = 1; k <= n; ++k) {
    for (int j = 1; j <= packed_count(lmax); ++j) {
      double re = 0, im = 0;
      if (!r.get_real(re) || !r.get_real(im)) return false;
      a(j, k) = Complex(re, im);
    }
  }
  return true;
}

}  // namespace

bool write_model_save_file(int unit, const std::string& path, const ModelData& m,
                           const NeutronSaveRecord* neutron) {
  OpenSpec spec;
  spec.form = FileForm::unformatted;
  spec.role = FileRole::whole_file;  // a cut save file never stands under its name
  if (open_unit(unit, path, spec) != 0) return false;
  Record first, second, third, fourth, fifth;
  // This record has a fixed length of 283 bytes: five 4-byte integers, one 8-byte real and 255
  // characters of name.
  first.put_int(m.lmax);
  first.put_int(m.grid_order);
  first.put_int(m.directions);
  first.put_real(m.s_max);
  first.put_int(m.points);
  first.put_text(m.pdb_name, 255);
  first.put_int(m.atom_count);
  const EnvelopeGeometry& g = m.geometry;
  for (double v : {m.electron_rg, m.mass, g.envelope_rg, g.volume, g.surface, m.envelope_radius,
                   g.diameter}) {
    second.put_real(v);
  }
  for (double v : {g.shell_rg, g.shell_volume, m.shape_rg}) third.put_real(v);
  for (double v : m.s) fourth.put_real(v);
  put_set(fourth, m.a, m.lmax, m.points);
  put_set(fourth, m.c, m.lmax, m.points);
  put_set(fourth, m.b, m.lmax, m.points);
  bool ok = true;
  // After a failed write the remaining records are skipped, but control still reaches the close
  // below.
  for (const Record* r : {&first, &second, &third, &fourth}) {
    ok = ok && write_unformatted(unit, r->bytes()) == 0;
  }
  if (neutron) {
    fifth.put_real(neutron->d2o_fraction);
    fifth.put_real(neutron->nonexchanged_nh);
    ok = ok && write_unformatted(unit, fifth.bytes()) == 0;
  }
  // close_unit stands first so that it runs even when ok is already false; a failing close also
  // makes the result false.
  ok = close_unit(unit) == 0 && ok;
  return ok;
}

bool read_model_save_file(int unit, const std::string& path, ModelData& m,
                          NeutronSaveRecord* neutron) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.form = FileForm::unformatted;
  spec.read_only = true;
  if (open_unit(unit, path, spec) != 0) return false;
  std::vector<std::byte> bytes[5];
  bool ok = true;
  // Without neutron the loop stops after four records, so a fifth one in the file goes unread.
  for (int r = 0; r < (neutron ? 5 : 4); ++r) ok = ok && read_unformatted(unit, bytes[r]) == 0;
  close_unit(unit);
  if (!ok) return false;
  Record first(bytes[0]), second(bytes[1]), third(bytes[2]), fourth(bytes[3]);
  if (!first.get_int(m.lmax) || !first.get_int(m.grid_order) || !first.get_int(m.directions) ||
      !first.get_real(m.s_max) || !first.get_int(m.points) || !first.get_text(m.pdb_name, 255) ||
      !first.get_int(m.atom_count)) {
    return false;
  }
  m.pdb_name = std::string(significant_part(m.pdb_name));
  // Sizes first: they decide every allocation and index below.
  if (m.lmax < 0 || m.lmax > 50 || m.points < 2 || m.points > 256 || m.grid_order < 10 ||
      m.grid_order > 18 || m.atom_count < 1) {
    return false;
  }
  // Rebuilds the shared angular tables for the restored grid. The stored direction count must
  // equal the one these tables give, or the amplitudes would belong to another grid.
  agrid(m.lmax, m.grid_order);
  if (angular_tables().count != m.directions) return false;
  EnvelopeGeometry& g = m.geometry;
  for (double* v : {&m.electron_rg, &m.mass, &g.envelope_rg, &g.volume, &g.surface,
                    &m.envelope_radius, &g.diameter}) {
    if (!second.get_real(*v)) return false;
  }
  for (double* v : {&g.shell_rg, &g.shell_volume, &m.shape_rg}) {
    if (!third.get_real(*v)) return false;
  }
  // The s values plus three sets of complex numbers, hence 6 reals per coefficient and point. If
  // packed_count gave 10, 51 points would need 8 * (51 + 6 * 10 * 51) = 24888 bytes.
  const std::size_t expected = 8u * (m.points + 6u * packed_count(m.lmax) * m.points);
  if (fourth.remaining() != expected) return false;
  m.s.resize(m.points);
  // The result can be ignored because the exact length was checked above.
  for (double& v : m.s) fourth.get_real(v);
  m.a = AmplitudeSet(m.lmax, m.points);
  m.c = AmplitudeSet(m.lmax, m.points);
  m.b = AmplitudeSet(m.lmax, m.points);
  if (!get_set(fourth, m.a, m.lmax, m.points) || !get_set(fourth, m.c, m.lmax, m.points) ||
      !get_set(fourth, m.b, m.lmax, m.points)) {
    return false;
  }
  if (neutron) {
    Record fifth(bytes[4]);
    if (fifth.remaining() != 16 || !fifth.get_real(neutron->d2o_fraction) ||
        !fifth.get_real(neutron->nonexchanged_nh)) {
      return false;
    }
  }
  // Not stored in the file but derived from C at the first s point: a real part of 1000 gives
  // about 4442.9. It needs C as saved, before normalisation.
  m.displaced_volume = std::sqrt(2.0) * pi * m.c.lm(0, 0, 1).real();
  // The file holds no residue counts; clearing them keeps those of an earlier model from surviving
  // in m.
  m.residues = ResidueCounts{};
  return true;
}

}  // namespace pelmo
