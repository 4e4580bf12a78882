// Building zip archives for the tests, from the file format alone (local
// headers, the data, the central directory, the end record; little-endian),
// with fields that a test may set to lie.
#ifndef TESTS_ZIP_H
#define TESTS_ZIP_H

#include <cstdint>
#include <string>
#include <vector>
#include <zlib.h>

struct zip_member {
	std::string name, bytes;
	int method = 0;            // 0 stored, 8 deflated
	uint16_t flags = 0;        // 0x800: the name is UTF-8; 1: encrypted
	int64_t stated = -1;       // the full size the headers state, where it is not the true one
	std::string extra = "";    // the central directory's extra field
};

inline std::string le16(uint32_t v)
{
	return {char(v & 0xFF), char(v >> 8 & 0xFF)};
}

inline std::string le32(uint32_t v)
{
	return le16(v & 0xFFFF) + le16(v >> 16);
}

inline std::string deflated(const std::string &s)
{
	z_stream z{};
	deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
	std::string out(deflateBound(&z, uLong(s.size())), '\0');
	z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(s.data()));
	z.avail_in = uInt(s.size());
	z.next_out = reinterpret_cast<Bytef *>(&out[0]);
	z.avail_out = uInt(out.size());
	deflate(&z, Z_FINISH);
	out.resize(z.total_out);
	deflateEnd(&z);
	return out;
}

inline std::string zip_of(const std::vector<zip_member> &members)
{
	std::string body, dir;
	for (const zip_member &m : members) {
		std::string data = m.method == 8 ? deflated(m.bytes) : m.bytes;
		uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(m.bytes.data()), uInt(m.bytes.size())));
		uint32_t size = m.stated >= 0 ? uint32_t(m.stated) : uint32_t(m.bytes.size());
		std::string common = le16(20) + le16(m.flags) + le16(uint32_t(m.method)) + le32(0) + le32(crc) +
		                     le32(uint32_t(data.size())) + le32(size) + le16(uint32_t(m.name.size()));
		uint32_t at = uint32_t(body.size());
		body += "PK\x03\x04" + common + le16(0) + m.name + data;
		dir += "PK\x01\x02" + le16(20) + common + le16(uint32_t(m.extra.size())) + le16(0) + le16(0) + le16(0) +
		       le32(0) + le32(at) + m.name + m.extra;
	}
	return body + dir + "PK\x05\x06" + le16(0) + le16(0) + le16(uint32_t(members.size())) +
	       le16(uint32_t(members.size())) + le32(uint32_t(dir.size())) + le32(uint32_t(body.size())) + le16(0);
}

#endif
