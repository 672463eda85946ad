// A pseudo-terminal for tests of the units that talk to a terminal: the
// unit gets the slave side, the test plays the user's terminal on the
// master side.
#pragma once

#include <string>

namespace zendrivo::testing {

class Pty {
 public:
  // A window of `rows` x `columns`, its input raw, so that every byte
  // written to the master can be read on the slave at once.
  Pty(int rows, int columns);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int slave() const { return slave_; }
  // Types `bytes` on the terminal's keyboard.
  void Type(const std::string& bytes);
  // What the program has written, read until it contains `wanted` or a
  // generous deadline passes.
  std::string ReadUntil(const std::string& wanted);
  // Closes the master side: the terminal goes away.
  void HangUp();
  // Whether `fd` becomes readable within the deadline.
  static bool Readable(int fd);

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string output_;
};

}  // namespace zendrivo::testing
