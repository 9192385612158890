// Under LeakSanitizer: fontconfig keeps a few caches for the life of the
// process, which Qt never asks it to free; they are not the program's leaks.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
