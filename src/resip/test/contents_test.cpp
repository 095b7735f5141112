/*
 * Pins down the rules that body classes inherit from Contents and the lookup that ContentsFactory
 * provides. CountingContents makes the lazy parse visible: it counts its runs, so a test can tell
 * a body sent as received from one rewritten from its fields. The factory tests rely on object
 * lifetime, since a registration holds while its ContentsFactory object exists. StaticBody
 * therefore keeps its factory in a static, while the other tests keep theirs in a local scope.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <utility>

#include "resip/contents_factory.h"
#include "resip/octet_contents.h"
#include "resip/parse_buffer.h"
#include "resip/plain_contents.h"

namespace resip {
namespace {

// A body whose parse counts its runs, reads "key=value" and throws on text
// without '=' after keeping what it read.
class CountingContents : public Contents {
 public:
  static const Mime& getStaticType() {
    static const Mime type("application", "x-counting");
    return type;
  }
  CountingContents() : Contents(getStaticType()) {}
  CountingContents(const HeaderFieldValue& raw, const Mime& type) : Contents(raw, type) {}

  std::unique_ptr<Contents> clone() const override { return std::make_unique<CountingContents>(*this); }
  // For "a = 1  " the key becomes "a ", blank included, and the rest after '=' goes to the value.
  // The key is stored before the end-of-text check, so it remains readable when the parse throws.
  void parse(ParseBuffer& pb) override {
    ++parses;
    const char* from = pb.position();
    pb.skipToChar('=');
    key_ = pb.data(from);
    if (pb.eof()) throw std::runtime_error("no '='");
    pb.skipChar();
    value_ = pb.takeRest();
  }
  std::ostream& encodeParsed(std::ostream& out) const override { return out << key_ << "=" << value_; }

  // checkParsed() has to come before the field is touched, as the field is empty until the parse
  // has run. Being const, this accessor leaves the body unchanged.
  const Data& key() const {
    checkParsed();
    return key_;
  }
  // Called on a non-const object, checkParsed() also marks the body changed. It does so when the
  // reference is handed out, whether or not the caller then writes through it.
  Data& value() {
    checkParsed();
    return value_;
  }

  int parses = 0;

 private:
  Data key_;
  Data value_;
};

// Registered from static initialisation, the way the program's bodies are.
class StaticBody : public PlainContents {
 public:
  using PlainContents::PlainContents;
  // A function-local static is built on first use, so the type is ready even when another static
  // initialiser asks for it.
  static const Mime& getStaticType() {
    static const Mime type("application", "x-static");
    return type;
  }
  // The factory is static inside the function: repeated calls register once, and the registration
  // lasts until the program ends.
  static bool init() {
    static const ContentsFactory<StaticBody> factory;
    return true;
  }
};
// Initialising this constant is what runs the registration.
const bool kStaticBodyRegistered = StaticBody::init();

// Goes round the factory, so these tests need no registration and get the concrete class with its
// counter.
std::unique_ptr<CountingContents> received(const char* text) {
  return std::unique_ptr<CountingContents>(static_cast<CountingContents*>(
      new CountingContents(HeaderFieldValue(Data(text)), CountingContents::getStaticType())));
}

TEST(Contents, ParsesOnceOnFirstAccessAndEncodesAnUnchangedBodyAsReceived) {
  auto body = received("a = 1  ");
  EXPECT_EQ(body->parses, 0);
  EXPECT_EQ(body->key(), Data("a "));
  EXPECT_EQ(body->key(), Data("a "));
  EXPECT_EQ(body->parses, 1);
  EXPECT_EQ(body->getBodyData(), Data("a = 1  "));  // read only: sent as it came
}

TEST(Contents, AChangedOrNewBodyIsWrittenFromItsParsedForm) {
  auto body = received("a = 1  ");
  body->value() = "2";
  // The old value " 1  " is gone, but the blank in the key "a " was parsed and is written back.
  EXPECT_EQ(body->getBodyData(), Data("a =2"));
  CountingContents fresh;
  // A body made without raw text has nothing to parse, so two empty fields give "=" and the count
  // stays 0.
  EXPECT_EQ(fresh.getBodyData(), Data("="));
  EXPECT_EQ(fresh.parses, 0);
}

// The body counts as parsed even though parse() threw, so a later access returns what was kept
// instead of throwing again.
TEST(Contents, AFailedParseReachesTheFirstCallerAndIsNotRepeated) {
  auto body = received("no equals sign");
  EXPECT_THROW(body->key(), std::runtime_error);
  EXPECT_EQ(body->key(), Data("no equals sign"));  // what had been read
  EXPECT_EQ(body->parses, 1);
}

// The first clone is taken before any parse and must carry the raw bytes to parse by itself; the
// second is taken after a change and must carry the fields.
TEST(Contents, CloneKeepsRawBytesAndParsedState) {
  auto body = received("k=v");
  auto copy = body->clone();
  EXPECT_EQ(copy->getBodyData(), Data("k=v"));
  EXPECT_EQ(static_cast<CountingContents&>(*copy).key(), Data("k"));
  body->value() = "w";
  auto changed = body->clone();
  EXPECT_EQ(changed->getBodyData(), Data("k=w"));
}

TEST(Contents, PartHeadersAreKeptBesideTheBody) {
  PlainContents body("x");
  // exists() does not create the header, whereas the non-const header() below does.
  EXPECT_FALSE(body.exists(h_ContentId));
  body.header(h_ContentId).value() = "<part1@example.com>";
  EXPECT_TRUE(body.exists(h_ContentId));
  const auto copy = body.clone();
  EXPECT_EQ(copy->header(h_ContentId).value(), Data("<part1@example.com>"));
}

TEST(ContentsFactory, MakesRegisteredTypesAndRawBodiesForUnknownOnes) {
  const ContentsFactory<CountingContents> factory;
  auto made = Contents::createContents(CountingContents::getStaticType(), "x=y");
  auto* counting = dynamic_cast<CountingContents*>(made.get());
  ASSERT_NE(counting, nullptr);
  EXPECT_EQ(counting->key(), Data("x"));
  // convert() hands back the same object when it is of the factory's class and null otherwise;
  // nothing new is made.
  EXPECT_EQ(factory.convert(made.get()), made.get());
  PlainContents plain("p");
  EXPECT_EQ(factory.convert(&plain), nullptr);

  auto unknown = Contents::createContents(Mime("application", "app-config-data"), "<config/>");
  auto* octets = dynamic_cast<OctetContents*>(unknown.get());
  ASSERT_NE(octets, nullptr);
  EXPECT_EQ(octets->octets(), Data("<config/>"));
  EXPECT_EQ(unknown->getType(), Mime("application", "app-config-data"));
}

TEST(ContentsFactory, BuiltInTypesAreKnownAndAProgramFactoryTakesPrecedence) {
  EXPECT_NE(dynamic_cast<PlainContents*>(Contents::createContents(Mime("text", "plain"), "hi").get()), nullptr);

  // The program's own class for a built-in type wins while its factory lives.
  class ProgramPlain : public PlainContents {
   public:
    using PlainContents::PlainContents;
    static const Mime& getStaticType() { return PlainContents::getStaticType(); }
  };
  {
    // Here "override" is an ordinary variable name. Its destructor at the closing brace ends the
    // registration, which the lookups after the block depend on.
    const ContentsFactory<ProgramPlain> override;
    EXPECT_NE(dynamic_cast<ProgramPlain*>(Contents::createContents(Mime("TEXT", "Plain"), "hi").get()), nullptr);
  }
  auto after = Contents::createContents(Mime("text", "plain"), "hi");
  EXPECT_EQ(dynamic_cast<ProgramPlain*>(after.get()), nullptr);
  EXPECT_NE(dynamic_cast<PlainContents*>(after.get()), nullptr);
}

TEST(ContentsFactory, ARegistrationFromStaticInitialisationIsInForce) {
  ASSERT_TRUE(kStaticBodyRegistered);
  // Calling init() again must leave the single registration as it was.
  EXPECT_TRUE(StaticBody::init());
  auto body = Contents::createContents(Mime("application", "x-static"), "s");
  EXPECT_NE(dynamic_cast<StaticBody*>(body.get()), nullptr);
}

TEST(ContentsFactory, TypesAreFoundWhateverTheirCase) {
  for (const auto& [type, subType] : {std::pair{"APPLICATION", "X-STATIC"}, std::pair{"Application", "X-Static"},
                                      std::pair{"application", "x-statiC"}}) {
    auto body = Contents::createContents(Mime(type, subType), "s");
    EXPECT_NE(dynamic_cast<StaticBody*>(body.get()), nullptr) << type << "/" << subType;
  }
  // A type that differs in more than case is another type.
  EXPECT_EQ(dynamic_cast<StaticBody*>(Contents::createContents(Mime("application", "x-statics"), "s").get()), nullptr);
}

TEST(PlainContents, CarriesAnyTextualType) {
  PlainContents dtmf("Signal= d\r\nDuration= 100\r\n", Mime("application", "dtmf-relay"));
  EXPECT_EQ(dtmf.getType(), Mime("application", "dtmf-relay"));
  EXPECT_EQ(dtmf.getBodyData(), Data("Signal= d\r\nDuration= 100\r\n"));
  PlainContents receivedUtf8(HeaderFieldValue(Data("gr\xc3\xbc\xc3\x9f")), PlainContents::getStaticType());
  // std::as_const selects the const text(), and the UTF-8 bytes must come through unconverted.
  EXPECT_EQ(std::as_const(receivedUtf8).text(), Data("gr\xc3\xbc\xc3\x9f"));
}

}  // namespace
}  // namespace resip
