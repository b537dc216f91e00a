// The base of a class that owns what a copy must not share (a window, GL objects, an open file, a
// planner's state): deriving from it deletes the copy constructor and the copy assignment.
#pragma once

namespace mp {

class NonCopyable {
 public:
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;

 protected:
  NonCopyable() = default;
  ~NonCopyable() = default;
};

}  // namespace mp
