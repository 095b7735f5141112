#include "client/priv/transport_monitor.h"

#include <thrift/transport/TTransportException.h>

namespace varko {
namespace priv {

using apache::thrift::transport::TTransportException;

TransportMonitor::TransportMonitor(std::shared_ptr<apache::thrift::transport::TTransport> inner,
                                   std::function<void()> onClosed)
    : inner_(std::move(inner)), onClosed_(std::move(onClosed)) {}

TransportMonitor::~TransportMonitor() = default;

void TransportMonitor::test() {
  if (!inner_->isOpen() && onClosed_) onClosed_();
}

template <typename Operation>
auto TransportMonitor::watched(Operation operation) -> decltype(operation()) {
  test();
  try {
    return operation();
  } catch (const TTransportException&) {
    if (onClosed_) onClosed_();
    throw;
  }
}

uint32_t TransportMonitor::read_virt(uint8_t* buf, uint32_t len) {
  return watched([&] { return inner_->read(buf, len); });
}

uint32_t TransportMonitor::readAll_virt(uint8_t* buf, uint32_t len) {
  return watched([&] { return inner_->readAll(buf, len); });
}

uint32_t TransportMonitor::readEnd() {
  return watched([&] { return inner_->readEnd(); });
}

void TransportMonitor::write_virt(const uint8_t* buf, uint32_t len) {
  watched([&] { inner_->write(buf, len); });
}

uint32_t TransportMonitor::writeEnd() {
  return watched([&] { return inner_->writeEnd(); });
}

void TransportMonitor::flush() {
  watched([&] { inner_->flush(); });
}

const uint8_t* TransportMonitor::borrow_virt(uint8_t* buf, uint32_t* len) {
  return watched([&] { return inner_->borrow(buf, len); });
}

void TransportMonitor::consume_virt(uint32_t len) {
  watched([&] { inner_->consume(len); });
}

}  // namespace priv
}  // namespace varko
