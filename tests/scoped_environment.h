#pragma once

#include <cstdlib>
#include <string>

// Sets (or, with no value, removes) an environment variable for a test and
// puts the previous state back afterwards.
class ScopedEnvironment {
  public:
    explicit ScopedEnvironment(std::string name) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) {
            previous_ = old;
            hadPrevious_ = true;
        }
        unsetenv(name_.c_str());
    }
    ScopedEnvironment(std::string name, const std::string& value)
        : ScopedEnvironment(std::move(name)) {
        setenv(name_.c_str(), value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (hadPrevious_) {
            setenv(name_.c_str(), previous_.c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::string previous_;
    bool hadPrevious_ = false;
};
