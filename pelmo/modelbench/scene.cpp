// The scene's start values and the operations that keep the body table consistent when its
// count changes: the whole-scene slot spans every body and the slot after the last stays empty.
#include "scene.hpp"

namespace pelmo::modelbench {

Mat4 identity_matrix() {
  Mat4 m{};
  // With column storage the diagonal element (i, i) lies at 5(i − 1), so (3, 3) is entry 10.
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

void set_start_values(Scene& scene) {
  scene.editread = false;
  scene.fitmode = 1;
  scene.tx0 = scene.ty0 = scene.tz0 = scene.talpha = scene.tbeta = scene.tgamma = 0.0;
  scene.zoomx = scene.zoomy = 0.65;
  scene.afact1 = scene.afact2 = scene.frange = 1.0;
  scene.sunits = 1;
  scene.datafile.clear();
  scene.datapath.clear();
  scene.multidir.clear();
  scene.fitfile = "out1.dat";
  scene.almfile1.clear();
  scene.almfile2.clear();
  scene.plotshown = 0;
  scene.symgroup = "    ";
  scene.grouplist.clear();
  scene.groupcentrebodytxt.clear();
  scene.groupcentrerestxt.clear();
  scene.groupcentrebody = scene.groupcentreres = 0;
  for (int b = 0; b <= body_slots; ++b) {
    scene.bodycolour[b] = b;
    scene.ingroup[b] = 0;
    scene.bright[b] = 1.0;
    scene.darad[b] = 2.0;
    scene.thick[b] = 0;
    scene.rmaxca[b] = 5.0;
    scene.rmaxp[b] = 8.0;
    scene.repatom[b] = "CA";
    scene.drawmode[b] = trace_drawing;
    scene.centreres[b] = 0;
    scene.malmfile[b].clear();
    scene.mafacttxt[b].clear();
    scene.mafact[b] = 1.0;
    scene.facesign[b] = 1;
    scene.atomnum[b] = 0;
  }
  scene.ibodypanel = 1;
  scene.angstep = 5.0;
  scene.spacestep = 1.0;
  scene.gridstep = 20.0;
  scene.labelgap = 2.0;
  scene.ilabelgap = 2;
  scene.infoshown = 0;
  scene.mfitfile = "t.fit";
  scene.mdatafile.clear();
  scene.mrange = 1.0;
  scene.msunits = 1;
  scene.scenesize = 0.1f;
  // The count must be 0 before resetfreemats, which starts at nbody + 1 and so resets slots 1 to
  // 22 here.
  scene.nbody = 0;
  clearbodies(scene);
  resetfreemats(scene);
  resetpending(scene);
  scene.sldtype = 2;
  scene.drawmode2 = 2;
  // Replaces the 1 that clearbodies left in iactive; with no bodies the whole-scene slot is 2.
  scene.iactive = scene.whole_scene();
  scene.gridmode = 0;
  scene.bkmode = black_background;
  scene.showextra = 1;
}

void clearbodies(Scene& scene) {
  for (int b = 0; b <= body_slots; ++b) {
    // Slot 0 is cleared too, because body 1's count is taken from the end stored there.
    scene.lastpnt[b] = scene.lastedge[b] = scene.lastface[b] = scene.lastatom[b] = 0;
  }
  scene.facep[1] = 1;
  scene.vedgep[1] = 1;
  scene.vfacep[1] = 1;
  scene.iactive = 1;
  scene.nbody = 0;
}

// A slot's entries run from the previous slot's end + 1 to its own end. With two bodies ending at
// atoms 120 and 200, slot 4 gets 200 and slot 3 gets 0: slot 4 then runs from 1 to 200, and slot
// 3, from 201 to 0, is empty. Call it again whenever nbody or the last body's ends change; nbody +
// 2 must not pass 22.
void spanslots(Scene& scene) {
  const int n = scene.nbody;
  scene.lastpnt[n + 2] = scene.lastpnt[n];
  scene.lastedge[n + 2] = scene.lastedge[n];
  scene.lastface[n + 2] = scene.lastface[n];
  scene.lastatom[n + 2] = scene.lastatom[n];
  scene.lastpnt[n + 1] = scene.lastedge[n + 1] = scene.lastface[n + 1] = 0;
  scene.lastatom[n + 1] = 0;
}

void spancentres(Scene& scene) {
  const int n = scene.nbody;
  scene.bodycen[n + 1] = scene.bodycen[1];
  scene.bodycen[n + 2] = scene.bodycen[1];
}

void resetpending(Scene& scene) {
  for (int b = 1; b <= body_slots; ++b) {
    scene.pendmat[b] = identity_matrix();
    scene.pendflag[b] = 0;
  }
}

void resetfreemats(Scene& scene) {
  // Matrices of loaded bodies are kept, while the whole-scene slot, lying past nbody, returns to
  // the identity; nbody must therefore be current.
  for (int b = scene.nbody + 1; b <= body_slots; ++b) scene.bodymat[b] = identity_matrix();
}

}  // namespace pelmo::modelbench
