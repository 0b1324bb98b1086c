// Sets LC_CTYPE for one test and puts the old one back.
#pragma once

#include <clocale>
#include <string>

class TScopedLocale {
  public:
    // The old name is copied before the new one is set: setlocale's answer changes with it.
    explicit TScopedLocale(const char* name)
        : saved_(std::setlocale(LC_CTYPE, nullptr)),
          ok_(std::setlocale(LC_CTYPE, name) != nullptr) {}
    ~TScopedLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    TScopedLocale(const TScopedLocale&) = delete;
    TScopedLocale& operator=(const TScopedLocale&) = delete;
    bool Ok() const { return ok_; }

  private:
    std::string saved_;
    bool ok_;
};
