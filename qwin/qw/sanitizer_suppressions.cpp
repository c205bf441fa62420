// Leak reports the sanitizer runs of window programs must leave out: the system libraries
// under Qt keep caches for the life of the process (fontconfig's font cache, the D-Bus
// connection of the xcb platform) and free them at no point. A window program that links the
// layer carries these suppressions; they are read only by a build with LeakSanitizer.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}

namespace qw::detail {
// Referenced by the session so that the static library's object with the hook is linked.
volatile int sanitizer_suppressions_linked = 0;
}  // namespace qw::detail
