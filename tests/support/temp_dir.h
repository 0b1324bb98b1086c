// A fresh temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <vector>

class TTempDir {
  public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    const std::string& Path() const { return path_; }
    // `name` inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // The entries of the folder, sorted, folders marked with a trailing "/".
    std::vector<std::string> Names() const;

  private:
    std::string path_;
};

// The entries of `dir`, sorted, folders marked with a trailing "/".
std::vector<std::string> ListDir(const std::string& dir);
// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes `content` to `path`, replacing what was there. Returns false on failure.
bool WriteFile(const std::string& path, const std::string& content);
