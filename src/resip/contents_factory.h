#pragma once

#include <memory>

#include "resip/contents.h"
#include "resip/header_field_value.h"
#include "resip/mime.h"

namespace resip {

// The content-type table: which body class the layer makes for a received
// body of a type. Built-in types (SDP, plain text, sipfrag, multipart) are
// always present; a factory the program constructs for the same type takes
// precedence, whatever the order of static initialisation. Registration
// and look-up are safe from static initialisers and from any thread.
class ContentsFactoryBase {
 public:
  virtual ~ContentsFactoryBase();
  ContentsFactoryBase(const ContentsFactoryBase&) = delete;
  ContentsFactoryBase& operator=(const ContentsFactoryBase&) = delete;

  // A body of the factory's class from received bytes.
  virtual std::unique_ptr<Contents> create(const HeaderFieldValue& raw, const Mime& type) const = 0;
  // The body as the factory's class, or null when it is another class.
  virtual Contents* convert(Contents* contents) const = 0;

  // A body for received bytes through the factory of their type; an
  // OctetContents when no factory knows the type.
  static std::unique_ptr<Contents> create(const Mime& type, const HeaderFieldValue& raw);
  // The factory in force for a type, or null.
  static const ContentsFactoryBase* find(const Mime& type);

 protected:
  struct BuiltIn {};
  // Enters the factory into the table for `type`.
  explicit ContentsFactoryBase(const Mime& type);
  // A built-in factory, owned by the table itself.
  ContentsFactoryBase(const Mime& type, BuiltIn);

 private:
  Mime type_;
  bool registered_;
};

// Constructing one makes received bodies of T::getStaticType() into T.
// The usual form is a function-local static in the body class's `init`.
template <typename T>
class ContentsFactory : public ContentsFactoryBase {
 public:
  ContentsFactory() : ContentsFactoryBase(T::getStaticType()) {}

  std::unique_ptr<Contents> create(const HeaderFieldValue& raw, const Mime& type) const override {
    return std::make_unique<T>(raw, type);
  }
  Contents* convert(Contents* contents) const override { return dynamic_cast<T*>(contents); }

 protected:
  explicit ContentsFactory(BuiltIn tag) : ContentsFactoryBase(T::getStaticType(), tag) {}
};

}  // namespace resip
