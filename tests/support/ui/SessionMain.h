// What the entry points of desktop tests share: the session each test process starts for itself,
// and running the tests as an X11 client of it. Listing the tests starts nothing.
#pragma once

#include "support/ui/X11Session.h"

namespace cratel::testing {

// `what` names the session in the message printed when it cannot start.
int runTestsInSession(int argc, char** argv, const X11Session::Options& options, const char* what);

}  // namespace cratel::testing
