#pragma once

#include <filesystem>
#include <string>

namespace farnolia {

// A fresh scratch folder, removed with everything in it when the object goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "farnolia-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return path_ / relative;
  }
  // Writes a file (creating its folders) and returns its path.
  std::filesystem::path write(const std::filesystem::path& relative,
                              const std::string& content) const;

 private:
  std::filesystem::path path_;
};

std::string readWholeFileForTest(const std::filesystem::path& path);

}  // namespace farnolia
