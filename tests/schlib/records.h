// Builders for the records of a component's Data stream, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace schlib_test {

using Bytes = std::vector<std::uint8_t>;

inline void put_u16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void put_text(Bytes& out, std::string_view s) { out.insert(out.end(), s.begin(), s.end()); }

// One record: 24-bit body length, the record type byte, body.
inline Bytes record(const Bytes& body, std::uint8_t type = 0) {
  Bytes out;
  put_u16(out, static_cast<std::uint16_t>(body.size()));
  out.push_back(static_cast<std::uint8_t>(body.size() >> 16));
  out.push_back(type);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A text record as Altium writes it: "|KEY=value|..." ended by a NUL.
inline Bytes text_record(std::string_view properties) {
  Bytes body;
  put_text(body, properties);
  body.push_back(0);
  return record(body);
}

inline void put_pstr(Bytes& out, std::string_view s) {
  out.push_back(static_cast<std::uint8_t>(s.size()));
  put_text(out, s);
}

// A pin record body: kind byte 2, 13 unused bytes, conglomerate, length,
// x, y, 5 unused bytes, name and number as length-prefixed strings.
inline Bytes pin_body(std::uint8_t conglomerate, std::int16_t length, std::int16_t x, std::int16_t y,
                      std::string_view name, std::string_view number) {
  Bytes body{0x02};
  body.insert(body.end(), 13, 0xEE);
  body.push_back(conglomerate);
  put_u16(body, static_cast<std::uint16_t>(length));
  put_u16(body, static_cast<std::uint16_t>(x));
  put_u16(body, static_cast<std::uint16_t>(y));
  body.insert(body.end(), 5, 0xEE);
  put_pstr(body, name);
  put_pstr(body, number);
  return body;
}

inline Bytes pin_record(std::uint8_t conglomerate, std::int16_t length, std::int16_t x,
                        std::int16_t y, std::string_view name, std::string_view number) {
  return record(pin_body(conglomerate, length, x, y, name, number));
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace schlib_test
