#pragma once
// A node over a non-blocking descriptor that reads one report per read():
// a hidraw node, or the replay bus's datagram socket.

#include "platform/hid/hid_node.h"
#include "platform/linux/hid/unique_fd.h"

namespace hid {

class FdHidNode : public IHidNode {
 public:
  FdHidNode(UniqueFd fd, HidNodeInfo info, std::vector<std::uint8_t> descriptor)
      : fd_(std::move(fd)), info_(std::move(info)), descriptor_(std::move(descriptor)) {}

  const HidNodeInfo& Info() const override { return info_; }
  const std::vector<std::uint8_t>& Descriptor() const override { return descriptor_; }
  int Fd() const override { return fd_.Get(); }
  ReadResult Read(std::vector<std::uint8_t>& report) override;
  bool Write(const std::vector<std::uint8_t>& report) override;

 private:
  UniqueFd fd_;
  HidNodeInfo info_;
  std::vector<std::uint8_t> descriptor_;
};

}  // namespace hid
