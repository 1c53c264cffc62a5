// The file through which the built-in CA reaches the client library: readable by its path
// while it lives, closed to every change, gone afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/private_file.h"

namespace platform {
namespace {

std::optional<std::string> ReadPath(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<size_t>(n));
  close(fd);
  return content;
}

TEST(PrivateFile, HoldsTheBytesUnchangeablyWhileItLives) {
  const std::string pem = "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  std::string path;
  {
    std::optional<PrivateFile> file = PrivateFile::Create(pem);
    ASSERT_TRUE(file.has_value());
    path = file->path();
    EXPECT_EQ(ReadPath(path), pem);
    EXPECT_EQ(ReadPath(path), pem);  // every reader gets it from the start
    // Nobody can change it, not even through the path.
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd >= 0) {
      EXPECT_EQ(write(fd, "evil", 4), -1);
      EXPECT_EQ(ftruncate(fd, 0), -1);
      close(fd);
    }
    EXPECT_EQ(ReadPath(path), pem);
    // A moved file keeps its path and content.
    const PrivateFile moved = std::move(*file);
    file.reset();
    EXPECT_EQ(moved.path(), path);
    EXPECT_EQ(ReadPath(path), pem);
  }
  EXPECT_EQ(ReadPath(path), std::nullopt);
}

}  // namespace
}  // namespace platform
