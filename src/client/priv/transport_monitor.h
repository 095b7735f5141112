#pragma once

#include <functional>
#include <memory>

#include <thrift/transport/TTransport.h>

namespace varko {
namespace priv {

// Sits under a connection's framing and tells when the connection has gone:
// before each read and write it asks the transport below whether it is still
// open, and a read or write that fails with a transport error counts too (a
// TCP socket stays "open" after its peer closed). The callback may run more
// than once; the caller ignores repeats.
class TransportMonitor : public apache::thrift::transport::TTransport {
 public:
  TransportMonitor(std::shared_ptr<apache::thrift::transport::TTransport> inner, std::function<void()> onClosed);
  ~TransportMonitor() override;

  bool isOpen() const override { return inner_->isOpen(); }
  bool peek() override { return inner_->peek(); }
  void open() override { inner_->open(); }
  void close() override { inner_->close(); }
  uint32_t read_virt(uint8_t* buf, uint32_t len) override;
  uint32_t readAll_virt(uint8_t* buf, uint32_t len) override;
  uint32_t readEnd() override;
  void write_virt(const uint8_t* buf, uint32_t len) override;
  uint32_t writeEnd() override;
  void flush() override;
  const uint8_t* borrow_virt(uint8_t* buf, uint32_t* len) override;
  void consume_virt(uint32_t len) override;
  const std::string getOrigin() const override { return inner_->getOrigin(); }

 private:
  void test();
  template <typename Operation>
  auto watched(Operation operation) -> decltype(operation());

  std::shared_ptr<apache::thrift::transport::TTransport> inner_;
  std::function<void()> onClosed_;
};

}  // namespace priv
}  // namespace varko
