// Sanitizer builds only: the GL driver (Mesa) keeps a few allocations of its own until the
// process ends and is unloaded when SDL closes its GL library, so LeakSanitizer would report
// them against an unknown module and hide where they come from. In these builds the test
// program never unloads a shared library, so a report names the driver's libraries, and
// tests/lsan.supp (used by `make test SAN=1`) filters exactly those.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int dlclose(void* /*handle*/) { return 0; }
#endif
