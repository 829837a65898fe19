// Scratch directories and whole-file I/O for tests.
#pragma once

#include <string>

// A fresh directory under $TMPDIR (or /tmp), removed with its contents when
// the object goes away.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(scratch_dir const &) = delete;
  scratch_dir &operator=(scratch_dir const &) = delete;

  std::string const &path() const { return path_; }
  // PATH joined with NAME.
  std::string operator/(std::string const &name) const { return path_ + "/" + name; }
  // Writes CONTENTS to NAME (parents created); returns the full path.
  std::string write(std::string const &name, std::string const &contents) const;

 private:
  std::string path_;
};

void write_file(std::string const &path, std::string const &contents);
std::string read_file(std::string const &path);
bool file_exists(std::string const &path);
void make_dirs(std::string const &path);
void remove_tree(std::string const &path);
