// Publishes a device as COM<n>: the symlink <COM folder>/COM<n>, guarded by a lock so that two
// simulators never claim the same port, and removed again when the link is dropped.
#pragma once

#include <memory>
#include <string>

namespace sim {

class ComPortLink {
 public:
  // Null with `error` set when the port is taken by another simulator, COM<n> exists as
  // something other than a symlink to a pseudo-terminal (a link to a real port is the user's),
  // or the folder cannot be written.
  static std::unique_ptr<ComPortLink> publish(int port, const std::string& device,
                                              std::string& error);
  ~ComPortLink();
  ComPortLink(const ComPortLink&) = delete;
  ComPortLink& operator=(const ComPortLink&) = delete;

  const std::string& name() const { return name_; }  // "COM<n>"

 private:
  ComPortLink(std::string name, std::string linkPath, std::string device, int lockFd);
  std::string name_;
  std::string linkPath_;
  std::string device_;
  int lockFd_;
};

}  // namespace sim
