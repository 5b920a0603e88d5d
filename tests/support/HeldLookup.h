#pragma once
// Held host-name lookups, for tests of requests whose name server does not answer.
//
// HeldLookup.cpp defines getaddrinfo() in the test program: the program's definition
// takes the place of the C library's for every caller in the process, libcurl's resolver
// thread included. A name under the reserved test domain "held.test" (any letter case),
// such as "slow.held.test", is held: its lookup blocks until the test releases it (or,
// so that a faulty test never hangs, for at most 60 s) and then resolves to 127.0.0.1.
// Every other name goes to the next definition (the C library's, or the one a sanitizer
// runtime puts in front of it), so the program resolves as usual.
//
//   zd_gtest(<area>_tests ...)
//   target_sources(<area>_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/HeldLookup.cpp)
//   target_link_libraries(<area>_tests PRIVATE ${CMAKE_DL_LIBS})
//
// A proxy named by the environment (http_proxy, ...) would be looked up in place of the
// held name: a test sets no_proxy to kDomain (ScopedEnv) while its requests run.
//
//   const std::string name = HeldLookup::NewName("slow");    // "slow-1.held.test"
//   std::thread work([&] { client.Get("http://" + name + ":8080/"); });
//   HeldLookup::WaitUntilHeld(name, 1, std::chrono::seconds(60));
//   ... the request waits for its name ...
//   HeldLookup::ReleaseAll();
//
// The state lives for the whole program and is never destroyed: a resolver thread that
// its request left behind may come back from a lookup after its test ended, or while the
// program ends. Counts are kept per name for the program's life, so a test takes names
// of its own (NewName), also when it runs again (--gtest_repeat). No test framework is
// used here: any test program may link it.
#include <chrono>
#include <cstddef>
#include <string>

namespace HeldLookup {

// The reserved domain: lookups of its names are held.
inline constexpr const char* kDomain = "held.test";

// A name of the reserved domain that no lookup asked for yet: label, a number, the domain.
std::string NewName(const std::string& label);
// Lookups of name asked for so far (held or released).
size_t Asked(const std::string& name);
// Lookups of name being held right now.
size_t Held(const std::string& name);
// Lookups of name that ended (released, or at the fault bound). A request that returned
// while this is 0 did not wait for its lookup.
size_t Ended(const std::string& name);
// Until count lookups of name are being held, at most limit (a bound that only a fault
// reaches); true when they are.
bool WaitUntilHeld(const std::string& name, size_t count, std::chrono::milliseconds limit);
// Ends every lookup held now: each resolves to 127.0.0.1. Lookups asked for later are
// held again.
void ReleaseAll();

}  // namespace HeldLookup
