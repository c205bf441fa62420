// The model bench's scene: one struct of fixed size that holds the body table with its shared
// coordinate stores, the selection, the view and display settings, the window geometry and the
// fit panels' fields. Slots are numbered from 1 as the bench's commands and files name them:
// slots 1..nbody hold the bodies, nbody + 1 stays empty and nbody + 2 stands for the whole scene.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pelmo::modelbench {

// Capacities of the body table and the stores.
inline constexpr int body_slots = 22;
inline constexpr int most_bodies = 19;
inline constexpr int atom_capacity = 20000;
inline constexpr int vertex_capacity = 5100;
inline constexpr int edge_capacity = 15300;
inline constexpr int face_capacity = 10200;
inline constexpr int list_capacity = 30600;

// A 4 × 4 single-precision matrix stored column by column: element (i, j), 1-based, at
// 4(j − 1) + i − 1. It acts on column vectors; the translation is column 4.
using Mat4 = std::array<float, 16>;
// A 4 × 4 double-precision matrix in the same layout.
using Mat4d = std::array<double, 16>;
// A point or direction of three single-precision coordinates, Å.
using Vec3 = std::array<float, 3>;

// Element (i, j), 1-based, of a column-stored 4 × 4 matrix.
inline float& at(Mat4& m, int i, int j) { return m[4 * (j - 1) + i - 1]; }
inline float at(const Mat4& m, int i, int j) { return m[4 * (j - 1) + i - 1]; }

// A per-slot table of slots 0..22; element 0 is used only by the store ends (always 0).
template <class T>
class SlotTable {
 public:
  SlotTable() { values_.fill(T{}); }
  T& operator[](int slot) {
    assert(slot >= 0 && slot <= body_slots);
    return values_[static_cast<std::size_t>(slot)];
  }
  const T& operator[](int slot) const {
    assert(slot >= 0 && slot <= body_slots);
    return values_[static_cast<std::size_t>(slot)];
  }
  void fill(const T& value) { values_.fill(value); }

 private:
  std::array<T, body_slots + 1> values_;
};

// A store of n entries of `width` values each, numbered from 1.
template <class T, int width>
class Store {
 public:
  explicit Store(int entries) : values_(static_cast<std::size_t>(entries) * width, T{}) {}
  int entries() const { return static_cast<int>(values_.size() / width); }
  T* operator[](int entry) {
    assert(entry >= 1 && entry <= entries());
    return &values_[static_cast<std::size_t>(entry - 1) * width];
  }
  const T* operator[](int entry) const {
    assert(entry >= 1 && entry <= entries());
    return &values_[static_cast<std::size_t>(entry - 1) * width];
  }

 private:
  std::vector<T> values_;
};

// A list of 16-bit entries numbered from 1.
class IndexList {
 public:
  explicit IndexList(int entries) : values_(static_cast<std::size_t>(entries), 0) {}
  std::int16_t& operator[](int entry) {
    assert(entry >= 1 && entry <= static_cast<int>(values_.size()));
    return values_[static_cast<std::size_t>(entry - 1)];
  }
  std::int16_t operator[](int entry) const {
    assert(entry >= 1 && entry <= static_cast<int>(values_.size()));
    return values_[static_cast<std::size_t>(entry - 1)];
  }

 private:
  std::vector<std::int16_t> values_;
};

// Values of bkmode.
inline constexpr int black_background = 1;
inline constexpr int white_background = 2;
// Values of drawmode.
inline constexpr int trace_drawing = 1;
inline constexpr int circle_drawing = 2;
inline constexpr int sphere_drawing = 3;
// Values of matemode that draw mates.
inline constexpr int homodimer_mates = -2;
inline constexpr int symmetry_mates = -3;

struct Scene {
  // Stores shared by all bodies, each filled from its first entry in load order.
  Store<float, 3> atxyz{atom_capacity};   // trace atoms as moved and drawn; a body's last: centre
  Store<float, 3> atxyz0{atom_capacity};  // the atoms as loaded (no centre entries)
  Store<float, 3> vxyz{vertex_capacity};
  Store<std::int16_t, 4> edges{edge_capacity};  // two vertices, two faces
  IndexList facep{face_capacity}, facev{list_capacity};
  IndexList vedgep{vertex_capacity + 1}, vedge{list_capacity};
  IndexList vfacep{vertex_capacity + 1}, vface{list_capacity};
  Store<float, 3> facenorm{face_capacity};

  // Body table.
  SlotTable<std::string> bodyfile;
  // The body file by the absolute path it was loaded with: a Refine reloads it from there
  // after Select has changed the current directory.
  SlotTable<std::string> bodypath;
  SlotTable<int> ispdb;
  SlotTable<int> lastatom, lastpnt, lastedge, lastface;
  SlotTable<Vec3> bodycen;
  SlotTable<std::array<double, 3>> bodycend;
  // Where a surface body's centre as loaded stands now: it moves with the vertices, and not
  // when the centre of rotation is put elsewhere (an atomic body's centre entry does the same).
  SlotTable<Vec3> loadedcentre;
  SlotTable<Mat4> bodymat, bodymat0, pendmat;
  SlotTable<int> pendflag;
  SlotTable<int> bodycolour;
  SlotTable<double> bright;
  SlotTable<double> darad;
  SlotTable<int> thick;
  SlotTable<double> rmaxca, rmaxp;
  SlotTable<std::string> repatom;  // "CA" or "P " (two characters)
  SlotTable<int> drawmode;
  SlotTable<int> centreres;
  SlotTable<int> ingroup;
  SlotTable<int> atomnum;
  SlotTable<int> facesign;
  SlotTable<std::string> malmfile, mafacttxt;
  SlotTable<double> mafact;

  // Selection.
  int nbody = 0;
  int iactive = 1;
  int ibodypanel = 1;
  std::string grouplist;
  int groupcentrebody = 0, groupcentreres = 0;
  std::string groupcentrebodytxt, groupcentrerestxt;

  // View and display.
  float scenesize = 0.0f;  // half height of the view, Å
  double scenesized = 0.0;
  double zoomx = 0.65, zoomy = 0.65;
  double angstep = 0.0;    // degrees
  double spacestep = 0.0;  // Å
  double gridstep = 0.0;   // Å
  int gridmode = 0;
  int bkmode = black_background;
  int sldtype = 1;
  int drawmode2 = 2;
  double labelgap = 2.0;
  std::int16_t ilabelgap = 2;
  int showextra = 0;
  int matemode = 0;
  int nsymbase = 0;
  std::string symgroup = "    ";
  std::int16_t curbody = 0;
  int infoshown = 0;
  int plotshown = 0;
  int extkey = 0;

  // Window geometry, pixels.
  std::int16_t framew = 0, frameh = 0;
  std::int16_t viewpixw = 1, viewpixh = 1;
  std::int16_t charh = 12, charw = 9;
  std::int16_t fitpixw = 0, fitpixh = 0;

  // Fit panels.
  int fitmode = 1;
  int dlgkind = 0;
  bool editread = false;
  std::string datafile, datapath;
  int sunits = 1;
  double frange = 1.0;
  std::string almfile1, almfile2;
  double afact1 = 1.0, afact2 = 1.0;
  std::string fitfile;
  double tx0 = 0, ty0 = 0, tz0 = 0, talpha = 0, tbeta = 0, tgamma = 0;
  // The texts of the panels' number fields as last shown or read, by panel and control.
  std::map<int, std::map<int, std::string>> fieldtext;
  // Where the active-group panel stood when it was last closed (pixels; 0 until then).
  int groupplace[4] = {0, 0, 0, 0};
  std::string mdatafile, mfitfile;
  double mrange = 1.0;
  int msunits = 1;
  std::string mrangetxt, msunitstxt;

  // Files and directories.
  std::string suitedir, workdir, curfile;
  // The directory the multi-body panel's Select offers and keeps (blank at start).
  std::string multidir;

  // The whole-scene slot of the present table.
  int whole_scene() const { return nbody + 2; }
  // The atom count of atomic body b (its entries less the centre entry).
  int atom_count(int b) const { return lastatom[b] - lastatom[b - 1] - 1; }
};

// Fills the fields with the start values the bench begins a run with (every per-body field for
// all 22 slots), the body table empty and every motion reset; the three-dimensional window's
// own settings (scenesize 0.1, sldtype 2, drawmode2 2, the whole scene active) included.
void set_start_values(Scene& scene);
// Empties the body table: all store ends 0, the first pointers of the face, vertex-edge and
// vertex-face tables 1, iactive 1 and nbody 0.
void clearbodies(Scene& scene);
// Copies the store ends of slot nbody to slot nbody + 2 (which then owns every entry) and sets
// those of slot nbody + 1 to 0 (which owns none).
void spanslots(Scene& scene);
// Gives slots nbody + 1 and nbody + 2 the centre of body 1.
void spancentres(Scene& scene);
// Sets every pending motion to the identity and clears every pending mark.
void resetpending(Scene& scene);
// Sets the body matrices of slots nbody + 1 to 22 to the identity.
void resetfreemats(Scene& scene);

// The 4 × 4 identity.
Mat4 identity_matrix();

}  // namespace pelmo::modelbench
