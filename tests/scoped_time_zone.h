#pragma once

#include <ctime>

#include "tests/scoped_environment.h"

// Sets TZ for a test and puts the previous zone back afterwards.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) : zone_("TZ", zone) { tzset(); }

  private:
    // Destroyed last: the C library rereads TZ once the variable is back.
    struct Reread {
        ~Reread() { tzset(); }
    } reread_;
    ScopedEnvironment zone_;
};
