#ifndef ZAL_TESTING__STREAM_CAPTURE_HPP_
#define ZAL_TESTING__STREAM_CAPTURE_HPP_

// Redirects a standard stream's file descriptor into a temporary file for
// one scope and gives back everything written to it: what a test reads of
// what the real console handler prints.

#include <unistd.h>

#include <cstdio>
#include <string>

namespace zal_testing
{

class StreamCapture
{
public:
  explicit StreamCapture(std::FILE * stream)
  : stream_(stream), fd_(fileno(stream)), file_(std::tmpfile())
  {
    if (file_ == nullptr) {
      return;
    }
    std::fflush(stream_);
    saved_fd_ = dup(fd_);
    dup2(fileno(file_), fd_);
  }

  ~StreamCapture()
  {
    if (file_ != nullptr) {
      finish();
    }
  }

  StreamCapture(const StreamCapture &) = delete;
  StreamCapture & operator=(const StreamCapture &) = delete;

  // Whether the stream goes to the file (false when no file could be made).
  bool ok() const {return file_ != nullptr && saved_fd_ >= 0;}

  // What has reached the file so far, without flushing the stream.
  std::string peek() const
  {
    std::string text;
    if (file_ == nullptr) {
      return text;
    }
    char chunk[512];
    off_t offset = 0;
    ssize_t got = 0;
    while ((got = pread(fileno(file_), chunk, sizeof(chunk), offset)) > 0) {
      text.append(chunk, static_cast<size_t>(got));
      offset += got;
    }
    return text;
  }

  // Gives the stream back and returns everything written to it.
  std::string finish()
  {
    std::string text;
    if (file_ == nullptr) {
      return text;
    }
    std::fflush(stream_);
    dup2(saved_fd_, fd_);
    close(saved_fd_);
    std::rewind(file_);
    char chunk[512];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file_)) > 0) {
      text.append(chunk, got);
    }
    std::fclose(file_);
    file_ = nullptr;
    return text;
  }

private:
  std::FILE * stream_;
  int fd_;
  int saved_fd_ = -1;
  std::FILE * file_;
};

}  // namespace zal_testing

#endif  // ZAL_TESTING__STREAM_CAPTURE_HPP_
