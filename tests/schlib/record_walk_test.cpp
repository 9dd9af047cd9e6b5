// The text-record lookup, length-prefixed strings and the walk over one
// component's Data stream, on hand-built record bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "altium_schlib.h"
#include "records.h"

namespace altium_schlib {
namespace {

using nlohmann::json;
using schlib_test::Bytes;
using schlib_test::concat;
using schlib_test::pin_body;
using schlib_test::pin_record;
using schlib_test::record;
using schlib_test::text_record;

// want is nullopt when the key is expected to be absent.
struct FieldCase {
  const char* label;
  std::string text;
  const char* key;
  std::optional<std::string> want;
};

// The cases show how field works. The text splits on '|', and the text before the first bar counts
// as a property. The first property that starts with exactly the key followed by '=' wins, so
// RECORDX=5 is not RECORD. Everything after that first '=' is the value. The value is trimmed of
// ASCII and Unicode white space, but NUL and zero-width space are kept.
TEST(Field, LooksUpFirstExactPrefixAndTrims) {
  using namespace std::string_literals;
  const FieldCase cases[] = {
      {"plain", "|RECORD=1|OWNERINDEX=0", "RECORD", "1"},
      {"middle key", "|RECORD=1|PartCount=3|X=1", "PartCount", "3"},
      {"missing", "|RECORD=1", "PartCount", std::nullopt},
      {"longer key is not the key", "|RECORDX=5|RECORD=14", "RECORD", "14"},
      {"case matters", "|record=1", "RECORD", std::nullopt},
      {"key must start the property", "|XRECORD=1", "RECORD", std::nullopt},
      {"first occurrence wins", "|A=1|A=2", "A", "1"},
      {"part before the first bar counts", "A=7|B=2", "A", "7"},
      {"empty value", "|A=|B=2", "A", ""},
      {"value keeps later equals signs", "|A=b=c", "A", "b=c"},
      {"ascii white space trimmed", "|A= \t3 \r\n|B", "A", "3"},
      {"unicode white space trimmed", "|A=\xC2\xA0\xE2\x80\x83x y\xE3\x80\x80", "A", "x y"},
      {"NUL is not white space", "|A=3\0"s, "A", "3\0"s},
      {"NEL trimmed", "|A=\xC2\x85z", "A", "z"},
      {"zero-width space is not white space", "|A=\xE2\x80\x8Bz", "A", "\xE2\x80\x8Bz"},
      {"no bars at all", "", "A", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(field(c.text, c.key), c.want);
  }
}

struct PstrCase {
  const char* label;
  Bytes body;
  std::size_t cursor;
  std::string want;
  std::size_t cursor_after;
};

// read_pstr reads a length byte at the cursor and then that many bytes. For example,
// {3,'a','b','c',9} from cursor 0 gives "abc" and cursor 4. With the cursor at or past the end it
// returns "" and leaves the cursor alone. If the length runs past the end it returns "" but moves
// the cursor past the length byte. Invalid UTF-8 becomes the replacement character.
TEST(ReadPstr, ReadsOrLeavesCursorAsDocumented) {
  const PstrCase cases[] = {
      {"string", {3, 'a', 'b', 'c', 9}, 0, "abc", 4},
      {"string ending the body", {0, 2, 'x', 'y'}, 1, "xy", 4},
      {"empty string", {0, 'a'}, 0, "", 1},
      {"cursor at end", {1, 'a'}, 2, "", 2},
      {"cursor past end", {1, 'a'}, 7, "", 7},
      {"length past end keeps cursor after length byte", {5, 'a', 'b'}, 0, "", 1},
      {"length one past end", {2, 'a'}, 0, "", 1},
      {"invalid utf-8 replaced", {2, 0xC3, 0x28}, 0, "\xEF\xBF\xBD(", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::size_t cursor = c.cursor;
    EXPECT_EQ(read_pstr(c.body, cursor), c.want);
    EXPECT_EQ(cursor, c.cursor_after);
  }
}

// On failure it reports the error and returns a null json, so the test goes on and its own checks
// fail instead of aborting.
json decode_ok(const Bytes& data) {
  pinmorph::Result<json> doc = decode_component("COMP", data);
  EXPECT_TRUE(doc.ok()) << (doc ? "" : doc.error().alternate());
  return doc ? *doc : json();
}

std::string decode_error(const Bytes& data) {
  pinmorph::Result<json> doc = decode_component("COMP", data);
  EXPECT_FALSE(doc.ok());
  return doc ? "" : doc.error().alternate();
}

// The module name comes from the argument, not from LibReference. The header's description is
// trimmed. RECORD=14 supplies the body, Location giving x1/y1 and Corner giving x2/y2 as floats
// ("5e0" becomes 5.0). RECORD=41 and the 0x05 binary record add nothing. Rotation follows the
// conglomerate: 1 gives 90 and 2 gives 180.
TEST(DecodeComponent, BuildsTheWholeDocument) {
  Bytes data = concat({
      text_record("|RECORD=1|LibReference=RES|ComponentDescription= Resistor |PartCount=2|"),
      text_record("|RECORD=14|Location.X=-10|Location.Y=-5.5|Corner.X=10|Corner.Y=5e0|"),
      text_record("|RECORD=41|Text=ignored"),
      pin_record(0x01, 30, -40, 10, "A", "1"),
      record({0x05, 1, 2, 3}),  // another binary kind: skipped
      pin_record(0x02, -30, 40, -10, "B", "2"),
  });
  json doc = decode_ok(data);
  EXPECT_EQ(doc.dump(),
            R"({"_source":"altium_schlib","body":{"x1":-10.0,"x2":10.0,"y1":-5.5,"y2":5.0},)"
            R"("description":"Resistor","module_name":"COMP","part_count":2,"pin_count":2,)"
            R"("pins":[{"conglomerate":1,"length":30,"name":"A","number":"1","rotation":90,)"
            R"("x":-40,"y":10},{"conglomerate":2,"length":-30,"name":"B","number":"2",)"
            R"("rotation":180,"x":40,"y":-10}]})");
  // The writers rely on integers staying integers.
  EXPECT_TRUE(doc["pin_count"].is_number_unsigned());
  EXPECT_TRUE(doc["part_count"].is_number_integer());
  for (const json& pin : doc["pins"])
    for (const char* key : {"x", "y", "length", "rotation", "conglomerate"}) {
      SCOPED_TRACE(key);
      EXPECT_TRUE(pin[key].is_number_integer());
      EXPECT_FALSE(pin[key].is_number_unsigned());
    }
}

TEST(DecodeComponent, DefaultsWithoutHeaderOrRectangle) {
  json doc = decode_ok(pin_record(0, 0, 0, 0, "", ""));
  EXPECT_EQ(doc["description"], "");
  EXPECT_EQ(doc["part_count"], 1);
  EXPECT_TRUE(doc["body"].is_null());
  EXPECT_EQ(doc["pin_count"], 1u);
  // Seven keys: no key is dropped when its source record is missing.
  EXPECT_EQ(doc.size(), 7u);
}

TEST(DecodeComponent, NoPinIsAnError) {
  EXPECT_EQ(decode_error({}), "no pins parsed from component COMP");
  // Three bytes are fewer than one record header, so the walk finds nothing.
  EXPECT_EQ(decode_error({0x02, 0, 0}), "no pins parsed from component COMP");
  EXPECT_EQ(decode_error(text_record("|RECORD=1|PartCount=2")),
            "no pins parsed from component COMP");
  // A non-ASCII component name passes into the message unchanged.
  pinmorph::Result<json> doc = decode_component("R\xC3\xA9sistance", {});
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().alternate(), "no pins parsed from component R\xC3\xA9sistance");
}

// The walk does not skip a zero-length or overrunning record; it stops there, and the pins after
// it are lost. A trailing header with length 1 and no body is likewise ignored. In "the length
// takes 24 bits", the header 05 00 01 gives length 0x010005 = 65541, which overruns, so pin_b is
// never reached. If only two bytes were read, the length would be 5.
TEST(DecodeComponent, WalkStopsAtEmptyOrOverrunningRecord) {
  const Bytes pin_a = pin_record(0, 0, -1, 0, "A", "1");
  const Bytes pin_b = pin_record(0, 0, 1, 0, "B", "2");
  struct Case {
    const char* label;
    Bytes data;
    std::size_t pins;  // 0: the walk found none
  } cases[] = {
      {"empty first record hides the rest", concat({record({}), pin_a}), 0},
      {"empty record ends the walk", concat({pin_a, record({}), pin_b}), 1},
      {"overrunning record ends the walk", concat({pin_a, {0x40, 0, 0, 0, 0x02}, pin_b}), 1},
      {"last record one byte short", Bytes(pin_b.begin(), pin_b.end() - 1), 0},
      {"1 to 3 trailing bytes ignored", concat({pin_a, {0x05, 0x00, 0x00}}), 1},
      {"trailing header without body", concat({pin_a, {0x01, 0x00, 0x00, 0x00}}), 1},
      {"largest length past the end", concat({pin_a, {0xFF, 0xFF, 0, 0, 0x02}}), 1},
      {"the type byte is not used", concat({record(pin_body(0, 0, 0, 0, "A", "1"), 0xFF), pin_b}),
       2},
      {"the length takes 24 bits", concat({pin_a, {0x05, 0x00, 0x01, 0x00}, pin_b}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    pinmorph::Result<json> doc = decode_component("COMP", c.data);
    if (c.pins == 0) {
      ASSERT_FALSE(doc);
      EXPECT_EQ(doc.error().alternate(), "no pins parsed from component COMP");
    } else {
      ASSERT_TRUE(doc);
      EXPECT_EQ((*doc)["pin_count"], c.pins);
      EXPECT_EQ((*doc)["pins"].size(), c.pins);
      // Every case with pins starts with a pin named A, including the one whose first record has
      // type byte 0xFF.
      EXPECT_EQ((*doc)["pins"][0]["name"], "A");
    }
  }
}

// A header record is recognised by its text, so type byte 0x34 still yields the description.
TEST(DecodeComponent, TextRecordWhateverItsTypeByte) {
  Bytes body;
  schlib_test::put_text(body, "|RECORD=1|ComponentDescription=D");
  json doc = decode_ok(concat({record(body, 0x34), pin_record(0, 0, 0, 0, "", "")}));
  EXPECT_EQ(doc["description"], "D");
}

// A pin body cut at every interesting length: each fixed field appears
// once the body reaches past it.
TEST(DecodeComponent, ShortPinRecordsReadOnlyWhatFits) {
  const Bytes full = pin_body(0x07, -300, -1234, 567, "AB", "7");
  // From the cases: the conglomerate sits at body offset 14 and the 16-bit length, x and y at 15,
  // 17 and 19. The name's length byte is at 26, so "AB" needs 29 bytes and the number "7" needs
  // 31. At 27 and 28 the name's length byte is there but its text is not, so the name stays empty.
  ASSERT_EQ(full.size(), 31u);
  struct Case {
    std::size_t len;
    std::int64_t conglomerate, length, x, y;
    const char* name;
    const char* number;
  } cases[] = {
      {1, 0, 0, 0, 0, "", ""},          {14, 0, 0, 0, 0, "", ""},
      {15, 7, 0, 0, 0, "", ""},         {16, 7, 0, 0, 0, "", ""},
      {17, 7, -300, 0, 0, "", ""},      {18, 7, -300, 0, 0, "", ""},
      {19, 7, -300, -1234, 0, "", ""},  {20, 7, -300, -1234, 0, "", ""},
      {21, 7, -300, -1234, 567, "", ""}, {27, 7, -300, -1234, 567, "", ""},
      {29, 7, -300, -1234, 567, "AB", ""}, {30, 7, -300, -1234, 567, "AB", ""},
      {31, 7, -300, -1234, 567, "AB", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("body length " + std::to_string(c.len));
    json doc = decode_ok(record(Bytes(full.begin(), full.begin() + c.len)));
    const json& pin = doc["pins"][0];
    EXPECT_EQ(pin["conglomerate"], c.conglomerate);
    // Conglomerate 7 has low bits 3, hence 270.
    EXPECT_EQ(pin["rotation"], c.conglomerate == 7 ? 270 : 0);
    EXPECT_EQ(pin["length"], c.length);
    EXPECT_EQ(pin["x"], c.x);
    EXPECT_EQ(pin["y"], c.y);
    EXPECT_EQ(pin["name"], c.name);
    EXPECT_EQ(pin["number"], c.number);
  }
}

TEST(DecodeComponent, NumberReadAfterNameLengthByteWhenNameDoesNotFit) {
  Bytes body = pin_body(0, 0, 0, 0, "", "");
  body.resize(26);
  // With the body cut to 26 bytes, the name's length byte comes next. It claims 200 bytes, so the
  // name is empty and the cursor stops just past that byte. The number is then read from length 2
  // and the text "10".
  body.insert(body.end(), {200, 2, '1', '0'});  // name claims 200 bytes
  json doc = decode_ok(record(body));
  EXPECT_EQ(doc["pins"][0]["name"], "");
  EXPECT_EQ(doc["pins"][0]["number"], "10");
}

TEST(DecodeComponent, RotationFromLowTwoBitsOfConglomerate) {
  const std::pair<std::uint8_t, int> cases[] = {
      {0x00, 0}, {0x01, 90}, {0x02, 180}, {0x03, 270}, {0x06, 180}, {0xFC, 0}, {0xFF, 270}};
  for (auto [conglomerate, rotation] : cases) {
    SCOPED_TRACE(int(conglomerate));
    json doc = decode_ok(pin_record(conglomerate, 0, 0, 0, "", ""));
    EXPECT_EQ(doc["pins"][0]["rotation"], rotation);
    EXPECT_EQ(doc["pins"][0]["conglomerate"], int(conglomerate));
  }
}

TEST(DecodeComponent, SignedCoordinatesAndLossyTexts) {
  json doc = decode_ok(concat({
      text_record("|RECORD=1|ComponentDescription=caf\xE9|"),  // Windows code page byte
      pin_record(0, -1, -32768, 32767, "\xFF", "\xC3\xA9"),
  }));
  EXPECT_EQ(doc["description"], "caf\xEF\xBF\xBD");
  const json& pin = doc["pins"][0];
  EXPECT_EQ(pin["length"], -1);
  EXPECT_EQ(pin["x"], -32768);
  EXPECT_EQ(pin["y"], 32767);
  EXPECT_EQ(pin["name"], "\xEF\xBF\xBD");
  EXPECT_EQ(pin["number"], "\xC3\xA9");
}

TEST(DecodeComponent, PartCountParsesStrictly) {
  using namespace std::string_literals;
  const Bytes pin = pin_record(0, 0, 0, 0, "", "");
  struct Case {
    const char* label;
    Bytes header;
    std::int64_t want;
  } cases[] = {
      {"plain", text_record("|RECORD=1|PartCount=3|X=1"), 3},
      {"trimmed", text_record("|RECORD=1|PartCount= 3 |X=1"), 3},
      {"signed", text_record("|RECORD=1|PartCount=-2|X=1"), -2},
      {"decimal point", text_record("|RECORD=1|PartCount=3.0|X=1"), 1},
      {"empty", text_record("|RECORD=1|PartCount=|X=1"), 1},
      {"missing", text_record("|RECORD=1|X=1"), 1},
      {"out of range", text_record("|RECORD=1|PartCount=9223372036854775808"), 1},
      {"largest", text_record("|RECORD=1|PartCount=9223372036854775807|X"), INT64_MAX},
      // The last property of a NUL-ended record keeps the NUL.
      {"followed by NUL", text_record("|RECORD=1|PartCount=3"), 1},
      {"RECORD 01 is no header", text_record("|RECORD=01|PartCount=3"), 1},
      {"lower-case key is no header", text_record("|record=1|PartCount=3|X"), 1},
      {"RECORD value trimmed", text_record("|RECORD= 1 |PartCount=4|X"), 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decode_ok(concat({c.header, pin}))["part_count"], c.want);
  }
}

TEST(DecodeComponent, LastHeaderDecidesDescriptionAndPartCount) {
  const Bytes pin = pin_record(0, 0, 0, 0, "", "");
  // Each RECORD=1 record replaces both values, even one that comes after the pin and has neither
  // key, which falls back to "" and 1.
  json doc = decode_ok(concat({text_record("|RECORD=1|ComponentDescription=first|PartCount=5|"),
                               pin, text_record("|RECORD=1|Other=x")}));
  EXPECT_EQ(doc["description"], "");
  EXPECT_EQ(doc["part_count"], 1);
  doc = decode_ok(concat({text_record("|RECORD=1|ComponentDescription=a|PartCount=5|"),
                          text_record("|RECORD=1|ComponentDescription=b|PartCount=6|"), pin}));
  EXPECT_EQ(doc["description"], "b");
  EXPECT_EQ(doc["part_count"], 6);
}

TEST(DecodeComponent, BodyIsLastCompleteRectangle) {
  const Bytes pin = pin_record(0, 0, 0, 0, "", "");
  const Bytes first = text_record("|RECORD=14|Location.X=1|Location.Y=2|Corner.X=3|Corner.Y=4|");
  const Bytes second = text_record("|RECORD=14|Location.X=5|Location.Y=6|Corner.X=7|Corner.Y=8|");
  struct Case {
    const char* label;
    Bytes data;
    std::string want;
  } cases[] = {
      {"second replaces first", concat({first, second, pin}),
       R"({"x1":5.0,"x2":7.0,"y1":6.0,"y2":8.0})"},
      {"missing corner keeps earlier",
       concat({first, text_record("|RECORD=14|Location.X=5|Location.Y=6|Corner.X=7|"), pin}),
       R"({"x1":1.0,"x2":3.0,"y1":2.0,"y2":4.0})"},
      {"unparsable corner keeps earlier",
       concat({first, text_record("|RECORD=14|Location.X=5|Location.Y=6|Corner.X=7|Corner.Y=8mil|"),
               pin}),
       R"({"x1":1.0,"x2":3.0,"y1":2.0,"y2":4.0})"},
      {"incomplete alone gives null",
       concat({text_record("|RECORD=14|Location.X=5|Location.Y=6|Corner.X=7|"), pin}), "null"},
      {"non-finite values stored as null",
       concat({text_record("|RECORD=14|Location.X=1e999|Location.Y=nan|Corner.X=-inf|Corner.Y=.5|"),
               pin}),
       R"({"x1":null,"x2":null,"y1":null,"y2":0.5})"},
      {"RECORD 14 with spaces", concat({text_record("|RECORD=14 |Location.X=1|Location.Y=2|"
                                                    "Corner.X=3|Corner.Y= 4 |"),
                                        pin}),
       R"({"x1":1.0,"x2":3.0,"y1":2.0,"y2":4.0})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decode_ok(c.data)["body"].dump(), c.want);
  }
}

// Every prefix of a valid stream decodes or fails with the one content
// error; nothing reads past the bytes (the sanitizer build checks that).
TEST(DecodeComponent, EveryPrefixIsHandled) {
  const Bytes data = concat({
      text_record("|RECORD=1|ComponentDescription=x|PartCount=2|"),
      pin_record(1, 10, -20, 30, "NAME", "12"),
      text_record("|RECORD=14|Location.X=1|Location.Y=2|Corner.X=3|Corner.Y=4|"),
      pin_record(2, 10, 20, 30, "N2", "13"),
  });
  // n runs up to and including the full length, so the complete stream is checked too.
  for (std::size_t n = 0; n <= data.size(); ++n) {
    SCOPED_TRACE(n);
    pinmorph::Result<json> doc = decode_component("C", Bytes(data.begin(), data.begin() + n));
    if (doc)
      EXPECT_GE((*doc)["pin_count"].get<std::uint64_t>(), 1u);
    else
      EXPECT_EQ(doc.error().alternate(), "no pins parsed from component C");
  }
}

// Random streams made of plausible record lengths and kinds.
TEST(DecodeComponent, RandomStreamsAreHandled) {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  // A fixed-seed xorshift step, so every run tests the same 3000 streams and a failure can be
  // repeated.
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::size_t read = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes data;
    const std::size_t records = next() % 6;
    for (std::size_t r = 0; r < records; ++r) {
      const std::size_t len = next() % 40;
      // The first length byte usually matches the body written below. One time in four it is
      // random, so records can overrun or leave stray bytes.
      data.push_back(static_cast<std::uint8_t>(next() % 4 == 0 ? next() : len));
      // The second length byte is usually zero. One time in eight it is random, which makes the
      // length large.
      data.push_back(static_cast<std::uint8_t>(next() % 8 == 0 ? next() : 0));
      data.push_back(static_cast<std::uint8_t>(next()));
      data.push_back(static_cast<std::uint8_t>(next()));
      // The body's first byte is drawn from the pin kind, a bar and two other values, so pins,
      // text and unknown records all occur.
      const std::uint8_t kinds[] = {0x02, '|', 0x00, 0x7F};
      for (std::size_t i = 0; i < len; ++i)
        data.push_back(i == 0 ? kinds[next() % 4] : static_cast<std::uint8_t>(next()));
    }
    pinmorph::Result<json> doc = decode_component("C", data);
    if (doc) {
      ++read;
      // Whenever decoding succeeds, pin_count must match the pins actually stored.
      EXPECT_EQ((*doc)["pin_count"], (*doc)["pins"].size());
    } else {
      EXPECT_EQ(doc.error().alternate(), "no pins parsed from component C");
    }
  }
  EXPECT_GT(read, 0u);
}

TEST(DecodeComponent, ManySmallRecords) {
  // 5-byte pin records, the smallest a pin can take.
  Bytes data;
  const std::size_t n = 20000;
  // Length 1 with a body of just the pin kind byte: each record is a pin with every field left at
  // its default. 20000 of them take 100000 bytes.
  for (std::size_t i = 0; i < n; ++i) data.insert(data.end(), {1, 0, 0, 0, 0x02});
  json doc = decode_ok(data);
  EXPECT_EQ(doc["pin_count"], n);
}

// Tiny pin records cost far more in the document than in the stream: a
// component with more pins than any real part is refused instead of
// exhausting memory.
TEST(DecodeComponent, RefusesMorePinsThanAnyRealPart) {
  auto pins = [](std::size_t n) {
    Bytes data;
    for (std::size_t i = 0; i < n; ++i) data.insert(data.end(), {1, 0, 0, 0, 0x02});
    return data;
  };
  // The limit is inclusive: exactly 100000 pins decode, and one more gives its own error instead
  // of the no-pins message.
  pinmorph::Result<json> at_limit = decode_component("BIG", pins(100000));
  ASSERT_TRUE(at_limit.ok());
  EXPECT_EQ((*at_limit)["pin_count"], 100000u);
  pinmorph::Result<json> over = decode_component("BIG", pins(100001));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().alternate(), "component BIG has more than 100000 pins");
}

}  // namespace
}  // namespace altium_schlib
