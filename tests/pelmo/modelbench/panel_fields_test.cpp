// The panels' fields on the scene: the free-format item of a field, what each panel's field
// stores (the refused Active body numbers among them), the colour list, the spins, the texts
// the runner shows, the fit file of a data file, the multi-body panel's fields, and the
// active-group panel's list and centre.
#include "panel_fields.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "bench_session.hpp"
#include "scene_fixtures.hpp"

namespace pelmo::modelbench {
namespace {

using testing::add_atomic_body;
using testing::bench_session;

// n atomic bodies of three atoms each, centred at (10b, 0, 0); their third entry at
// (10b, 5, 0).
void add_bodies(Bench& bench, int n) {
  for (int b = 1; b <= n; ++b) {
    const float x = 10.0f * static_cast<float>(b);
    add_atomic_body(bench, {{x - 1, 0, 0}, {x + 1, 0, 0}, {x, 5, 0}}, {x, 0, 0}, 10.0f);
  }
}

// Reads the fields of a panel as a button does.
void read_fields(Scene& scene, int panel, const std::vector<FieldText>& fields,
                 std::vector<bool>* accepted = nullptr) {
  scene.dlgkind = panel;
  scene.editread = true;
  for (const FieldText& f : fields) {
    const bool ok = fitdialogedit(scene, f.control, f.text);
    if (accepted) accepted->push_back(ok);
  }
  scene.editread = false;
}

TEST(PanelFields, FirstItemOfAFieldReadAsFreeFormat) {
  struct Case {
    const char* text;
    std::optional<std::string> item;
    const char* why;
  };
  const Case cases[] = {
      {"  lyz.dat  ", "lyz.dat", "leading blanks skipped"},
      {"my data.dat", "my", "a blank ends the item"},
      {"'my data.dat'", "my data.dat", "quoted whole, blank included"},
      {"0,5", "0", "a comma ends the item"},
      {"a/b", "a", "a slash ends the item"},
      {"", std::nullopt, "blank: no item"},
      {",5", std::nullopt, "a leading comma: a null value"},
      {"/", std::nullopt, "a slash ends the list"},
      {"abcdefghijabcdefghijabcdefghijabcdefghijXYZ", "abcdefghijabcdefghijabcdefghijabcdefghij",
       "cut to 40"},
  };
  for (const Case& c : cases) EXPECT_EQ(first_field_item(c.text), c.item) << c.why;
}

TEST(PanelFields, FitPanelNamesNumbersAndBlankFields) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    read_fields(s, fit_panel, {{1000, "lyz.dat"}, {1001, "2"}, {1002, "0,5"}, {1003, "one"},
                               {1004, "1.5"}, {1005, "two x"}, {1012, "abc"}, {1013, "o.fit"}});
    EXPECT_EQ(s.datafile, "lyz.dat");
    EXPECT_EQ(s.datapath, "lyz.dat");
    EXPECT_EQ(s.sunits, 2);
    EXPECT_EQ(s.frange, 0.0);  // the comma ends the item
    EXPECT_EQ(s.almfile1, "one");
    EXPECT_EQ(s.afact1, 1.5);
    EXPECT_EQ(s.almfile2, "two");
    EXPECT_EQ(s.afact2, 0.0);  // not a number reads 0
    EXPECT_EQ(s.fitfile, "o.fit");
    // A blank field keeps its value; nothing is stored while editread is clear.
    read_fields(s, fit_panel, {{1002, "0.7"}});
    read_fields(s, fit_panel, {{1002, "   "}});
    EXPECT_EQ(s.frange, 0.7);
    EXPECT_EQ(s.fieldtext[fit_panel][1002], "0.7");
    s.dlgkind = fit_panel;
    fitdialogedit(s, 1002, "0.9");
    EXPECT_EQ(s.frange, 0.7);
  });
}

TEST(PanelFields, ParameterPanelActiveBodyAndPerBodyValues) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    add_bodies(bench, 3);
    // Active body 0: the whole scene, every body in the group; the radii and thickness go to
    // every body, dummy radius and brightness to the whole-scene slot only.
    read_fields(s, parameter_panel, {{1003, "0"}, {1004, "2.5"}, {1005, "0.3"}, {1022, "4"},
                                     {1023, "6"}, {1024, "3"}});
    EXPECT_EQ(s.iactive, s.whole_scene());
    for (int b = 1; b <= 3; ++b) {
      EXPECT_EQ(s.ingroup[b], 1);
      EXPECT_EQ(s.rmaxca[b], 4.0);
      EXPECT_EQ(s.rmaxp[b], 6.0);
      EXPECT_EQ(s.thick[b], 3);
      EXPECT_NE(s.darad[b], 2.5);
    }
    EXPECT_EQ(s.darad[s.whole_scene()], 2.5);
    EXPECT_EQ(s.bright[s.whole_scene()], 0.3);
    // Active body 2 of three: body 2 alone in the group and its values.
    read_fields(s, parameter_panel, {{1003, "2"}, {1004, "1.5"}, {1022, "5.5"}});
    EXPECT_EQ(s.iactive, 2);
    EXPECT_EQ(s.ibodypanel, 2);
    EXPECT_EQ((std::vector<int>{s.ingroup[1], s.ingroup[2], s.ingroup[3]}), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(s.darad[2], 1.5);
    EXPECT_EQ(s.rmaxca[2], 5.5);
    EXPECT_EQ(s.rmaxca[1], 4.0);
    // Numbers outside 0..nbody are refused: body 2 stays active, its buffer "2".
    std::vector<bool> accepted;
    read_fields(s, parameter_panel, {{1003, "7"}, {1003, "-1"}, {1003, "22"}}, &accepted);
    EXPECT_EQ(accepted, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(s.iactive, 2);
    EXPECT_EQ(s.ibodypanel, 2);
    EXPECT_EQ(s.fieldtext[parameter_panel][1003], "2");
    // A new angle step is stored for the next key.
    read_fields(s, parameter_panel, {{1000, "12.5"}, {1001, "3"}, {1002, "40"}});
    EXPECT_EQ(s.angstep, 12.5);
    EXPECT_EQ(s.spacestep, 3.0);
    EXPECT_EQ(s.gridstep, 40.0);
  });
}

TEST(PanelFields, TransformationPanelFields) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    add_bodies(bench, 3);
    s.ingroup[1] = 1, s.ingroup[2] = 0, s.ingroup[3] = 0;
    std::vector<bool> accepted;
    read_fields(s, transform_panel, {{1000, "1"}, {1001, "-2"}, {1002, "3.5"}, {1003, "30"},
                                     {1004, "60"}, {1005, "90"}, {1013, "3"}, {1018, "2"},
                                     {1013, "4"}},
                &accepted);
    EXPECT_EQ((std::vector<double>{s.tx0, s.ty0, s.tz0, s.talpha, s.tbeta, s.tgamma}),
              (std::vector<double>{1, -2, 3.5, 30, 60, 90}));
    EXPECT_EQ(s.iactive, 3);
    EXPECT_EQ(s.centreres[3], 2);
    EXPECT_FALSE(accepted.back());  // body 4 of three refused
    // The group flags are not the transformation panel's.
    EXPECT_EQ((std::vector<int>{s.ingroup[1], s.ingroup[2], s.ingroup[3]}), (std::vector<int>{1, 0, 0}));
  });
}

TEST(PanelFields, ColourListSpinsAndShownTexts) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    add_bodies(bench, 2);
    s.iactive = 2;
    s.editread = true;
    colourapply(s, "Magenta");  // case-sensitive: no colour
    EXPECT_EQ(s.bodycolour[2], 2);
    colourapply(s, "violet   ");
    EXPECT_EQ(s.bodycolour[2], 9);
    s.iactive = s.whole_scene();
    colourapply(s, "black");
    EXPECT_EQ(s.bodycolour[1], 11);
    EXPECT_EQ(s.bodycolour[2], 11);
    s.editread = false;
    colourapply(s, "red");
    EXPECT_EQ(s.bodycolour[1], 11);

    s.iactive = 1;
    const auto rmax = spinchange(s, 1026, 7);
    ASSERT_TRUE(rmax);
    EXPECT_EQ(s.rmaxca[1], 3.5);
    EXPECT_EQ(rmax->control, 1022);
    EXPECT_EQ(rmax->text.substr(0, rmax->text.find_last_not_of(' ') + 1), "3.50");
    EXPECT_EQ(spinchange(s, 1025, 4)->text, "   4");
    EXPECT_EQ(spinchange(s, 1028, 2)->control, 1003);
    EXPECT_EQ(s.ibodypanel, 2);
    EXPECT_FALSE(spinchange(s, 1024, 1));
    s.rmaxca[1] = 3.75;
    s.ibodypanel = 1;
    EXPECT_EQ(parameter_spin_positions(s)[1].text, "7");  // 2 × 3.75 truncated
    const std::vector<FieldText> shown = panel_field_texts(s, parameter_panel);
    EXPECT_EQ(shown[6].control, 1022);
    EXPECT_EQ(shown[6].text, "3.750");
    EXPECT_EQ(s.fieldtext[parameter_panel][1022], "3.750");
  });
}

TEST(PanelFields, FitFileOfADataFile) {
  struct Case {
    const char* data;
    const char* fit;
  };
  const Case cases[] = {{"lyz.dat", "lyz.fit"}, {"dataset", "dat.fit"}, {"a.da", ".fit"},
                        {"", ".fit"}, {"curve.txt   ", "curve.fit"}};
  for (const Case& c : cases) EXPECT_EQ(fit_file_name(c.data), c.fit) << c.data;
}

// Texts joined by single blanks.
std::string words(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (&part != parts.begin()) joined.push_back(' ');
    joined.append(part);
  }
  return joined;
}

// The multi-body panel's field reader, each case on a scene that has read a data file, a range
// of 0.5 and unit code 2: what the field's text stores, read as the panel's buttons
// read it (editread as the button leaves it, also clear).
TEST(MultiBodyPanelFields, WhatEachFieldStores) {
  using Value = std::string (*)(const Scene&);
  const Value data = [](const Scene& s) { return s.mdatafile; };
  const Value fit = [](const Scene& s) { return s.mfitfile; };
  const Value range = [](const Scene& s) { return words({std::to_string(s.mrange), s.mrangetxt}); };
  const Value units = [](const Scene& s) { return words({std::to_string(s.msunits), s.msunitstxt}); };
  const Value first = [](const Scene& s) {
    return words({s.malmfile[1], std::to_string(s.mafact[1]), s.mafacttxt[1]});
  };
  const Value seventh = [](const Scene& s) {
    return words({s.malmfile[7], std::to_string(s.mafact[7]), s.mafacttxt[7]});
  };
  struct Case {
    int control;
    const char* text;
    Value value;
    const char* expected;
    const char* why;
  };
  const Case cases[] = {
      {1035, R"(c:\my data\lyso.dat)", data, R"(c:\my)", "a blank ends the name"},
      {1035, R"("c:\my data\lyso.dat")", data, R"(c:\my data\lyso.dat)", "in quotation marks: whole"},
      {1035, R"('c:\my data\lyso.dat')", data, R"(c:\my data\lyso.dat)", "in apostrophes: whole"},
      {1035, "   ", data, "old.dat", "a blank field keeps the name"},
      {1035, "/lyso.dat", data, "old.dat", "a leading slash ends the list: no item"},
      {1035, "abcdefghijabcdefghijabcdefghijabcdefghijXYZ", data,
       "abcdefghijabcdefghijabcdefghijabcdefghij", "cut to 40 characters"},
      {1037, "", range, "0.500000 0.5", "a cleared range keeps mrange"},
      {1037, "0.25", range, "0.250000 0.25", "a new range"},
      {1037, "0,5", range, "0.000000 0", "a comma ends the item"},
      {1037, "abc", range, "0.000000 abc", "not a number reads 0, no check"},
      {1036, "3.7", units, "3 3.7", "the unit code truncated: 3.7 gives 3"},
      {1036, "2.9", units, "2 2.9", "2.9 gives 2"},
      {1036, "-1", units, "-1 -1", "no range check"},
      {1036, "-2.5", units, "-2 -2.5", "truncated towards zero"},
      {1038, "run1.fit", fit, "run1.fit", "the output fit file"},
      {1039, "lyz", first, "lyz 1.000000 ", "body 1's amplitude file"},
      {1040, "2.5", first, " 2.500000 2.5", "body 1's factor"},
      {1056, "seven", seventh, "seven 1.000000 ", "body 7's amplitude file"},
      {1057, "0.125", seventh, " 0.125000 0.125", "body 7's factor"},
      {1043, "lyz", data, "old.dat", "a button's number reads nothing"},
  };
  const FieldText before[] = {{1035, "old.dat"}, {1037, "0.5"}, {1036, "2"}};
  for (const bool editread : {true, false}) {
    for (const Case& c : cases) {
      Scene s;
      set_start_values(s);
      for (const FieldText& b : before) multidialogedit(s, b.control, b.text);
      s.editread = editread;
      multidialogedit(s, c.control, c.text);
      EXPECT_EQ(c.value(s), c.expected) << c.why << " (editread " << editread << ")";
    }
  }
}

// The texts the panel opens with read back give the stored values (the panel shows only
// bodies 1 to 7; body 8's entries are not the panel's); the start values are the panel's.
TEST(MultiBodyPanelFields, ShownTextsReadBackAndStartValues) {
  Scene s;
  set_start_values(s);
  EXPECT_EQ(s.mfitfile, "t.fit");
  EXPECT_EQ(s.mdatafile, "");
  EXPECT_EQ(s.msunits, 1);
  EXPECT_EQ(s.mrange, 1.0);
  s.mdatafile = "lyso.dat";
  s.msunits = 3;
  s.mrange = 0.375;
  for (int b = 1; b <= 8; ++b) {
    s.malmfile[b] = "body" + std::to_string(b);
    s.mafact[b] = 0.5 * b;
  }
  const std::vector<FieldText> shown = multi_field_texts(s);
  ASSERT_EQ(shown.size(), 18u);
  EXPECT_EQ(s.mrangetxt, "0.3750");
  EXPECT_EQ(s.msunitstxt, "3");
  Scene back;
  set_start_values(back);
  for (const FieldText& f : shown) multidialogedit(back, f.control, f.text);
  EXPECT_EQ(back.mdatafile, "lyso.dat");
  EXPECT_EQ(back.msunits, 3);
  EXPECT_EQ(back.mrange, 0.375);
  for (int b = 1; b <= 7; ++b) {
    EXPECT_EQ(back.malmfile[b], s.malmfile[b]) << b;
    EXPECT_EQ(back.mafact[b], s.mafact[b]) << b;
    EXPECT_EQ(back.mafacttxt[b], s.mafacttxt[b]) << b;
  }
  EXPECT_EQ(back.malmfile[8], "");
  EXPECT_EQ(back.mafact[8], 1.0);
  // Every field once in the buttons' order, each control of the panel's table.
  std::vector<int> order(std::begin(multi_field_order), std::end(multi_field_order));
  std::vector<int> controls;
  for (const FieldText& f : shown) controls.push_back(f.control);
  std::sort(order.begin(), order.end());
  std::sort(controls.begin(), controls.end());
  EXPECT_EQ(order, controls);
}

TEST(GroupPanel, ListAndCentreFields) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    add_bodies(bench, 4);
    struct Case {
      const char* list;
      std::vector<int> members;
      int active;
    };
    const Case cases[] = {{"1;2;5;12", {1, 1, 0, 0}, 2}, {"1,2", {1, 0, 0, 0}, 1},
                          {"3", {0, 0, 1, 0}, 3}, {"4;1;2;3", {1, 1, 1, 1}, 4},
                          {"x;2", {0, 1, 0, 0}, 2}};
    for (const Case& c : cases) {
      groupdialogedit(s, group_list_field, c.list);
      mark_group(s);
      EXPECT_EQ((std::vector<int>{s.ingroup[1], s.ingroup[2], s.ingroup[3], s.ingroup[4]}), c.members)
          << c.list;
      EXPECT_EQ(s.iactive, c.active) << c.list;
      EXPECT_EQ(s.ibodypanel, c.active) << c.list;
    }
    groupdialogedit(s, group_body_field, "2");
    groupdialogedit(s, group_body_field, "");  // an empty field keeps the previous body
    EXPECT_EQ(s.groupcentrebody, 2);
    EXPECT_EQ(s.groupcentrebodytxt, "2");
  });
}

// Body 2 with 16 entries, residue 15: every member turns about that entry of body 2.
TEST(GroupPanel, ResidueFifteenOfBodyTwo) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    add_bodies(bench, 1);
    std::vector<Vec3> atoms;
    for (int k = 1; k <= 15; ++k) atoms.push_back({static_cast<float>(k), 1, 2});
    add_atomic_body(bench, atoms, {8, 1, 2}, 10.0f);
    add_bodies(bench, 1);
    groupdialogedit(s, group_list_field, "1;3");
    groupdialogedit(s, group_body_field, "2");
    groupdialogedit(s, group_residue_field, "15");
    mark_group(s);
    set_group_centre(s);
    EXPECT_EQ(s.bodycen[1], (Vec3{15, 1, 2}));
    EXPECT_EQ(s.bodycen[3], (Vec3{15, 1, 2}));
    EXPECT_EQ(s.centreres[2], 15);
    EXPECT_EQ(s.iactive, 3);
  });
}

TEST(GroupPanel, CentreOfTheGroup) {
  bench_session("", [](Bench& bench) {
    Scene& s = bench.scene;
    add_bodies(bench, 3);
    auto apply = [&](const char* list, int body, int residue) {
      s.grouplist = list;
      s.groupcentrebody = body;
      s.groupcentreres = residue;
      mark_group(s);
      set_group_centre(s);
    };
    // Body 2, residue 3 (its third entry, (20, 5, 0)): every member turns about it.
    apply("1;3", 2, 3);
    for (int b : {1, 3}) {
      EXPECT_EQ(s.bodycen[b], (Vec3{20, 5, 0})) << b;
      EXPECT_EQ(at(s.bodymat[b], 2, 4), 5.0f) << b;
    }
    EXPECT_EQ(s.centreres[2], 3);
    // Body 2, residue 0: body 2's centre for every member and body 2.
    apply("1;3", 2, 0);
    EXPECT_EQ(s.bodycen[1], (Vec3{20, 0, 0}));
    EXPECT_EQ(s.bodycen[2], (Vec3{20, 0, 0}));
    EXPECT_EQ(s.centreres[1], 0);
    // Body 0: the mean of the members' centres.
    apply("1;2;3", 0, 0);
    EXPECT_EQ(s.bodycen[3], (Vec3{20, 0, 0}));
    // A centre body beyond the bodies counts as 0 (the mean), a residue beyond the body's
    // entries as 0 (its own centre), never the origin.
    apply("1;3", 9, 0);
    EXPECT_EQ(s.bodycen[1], (Vec3{20, 0, 0}));
    apply("1;3", 3, 99);
    EXPECT_EQ(s.bodycen[1], (Vec3{30, 0, 0}));
    EXPECT_EQ(s.centreres[3], 0);
  });
}

}  // namespace
}  // namespace pelmo::modelbench
