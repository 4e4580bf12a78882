// Archives read into their files, from zips built here: each method and
// kind of name, what is left out, what is refused (bombs, lying sizes, too
// many files, damage), and a Word or OpenDocument readme's text.
#include "unpack.h"

#include "zip.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Built from the iterators and not from a C string, so zero bytes inside an archive survive the
// copy.
std::vector<unsigned char> bytes_of(const std::string &s)
{
	return std::vector<unsigned char>(s.begin(), s.end());
}

// What one call of unpack() gave: why is read when ok is false, and files when it is true.
struct got {
	bool ok;
	std::vector<archive_file> files;
	std::string why;
};

got unpack_string(const std::string &archive)
{
	// A new result for each archive, so no files or reason of an earlier case can leak into this
	// one.
	got g;
	std::vector<unsigned char> b = bytes_of(archive);
	g.ok = unpack(b.data(), b.size(), g.files, g.why);
	return g;
}

// A member of stated size that holds another: a bomb's entry, packed once.
zip_member packed(const std::string &name, const std::string &data, int64_t stated)
{
	// Method 8 (deflate), no flags, then the size the entry claims. The claim is independent of
	// data, so one byte can be said to hold 60 MiB, and a long text only 1,000 bytes.
	zip_member m{name, data, 8, 0, stated};
	return m;
}

// The zip with its end record's place of the directory set to at.
std::string directory_at(std::string zip, uint32_t at)
{
	// A zip's end record is 22 bytes when it has no comment, and the directory's offset is the 4
	// little-endian bytes at 16 in it. The zip passed in must therefore end with that record and
	// carry no comment.
	zip.replace(zip.size() - 22 + 16, 4, le32(at));
	return zip;
}

std::string many(size_t n)
{
	std::vector<zip_member> m;
	for (size_t i = 0; i < n; i++)
		m.push_back({"f" + std::to_string(i) + ".txt", "x"});
	// A folder and a Mac's fork go on top of the n files. Both are left out when read, so they
	// must not count towards the limit on files: many(4096) has 4,098 entries and is still read.
	m.push_back({"folder/", ""});
	m.push_back({"__MACOSX/._f0.txt", "fork"});
	return zip_of(m);
}

struct expect_file {
	std::string path, bytes, unread; // unread: a part of the reason, or empty when read
};

// An empty why marks a case that must be read, and then files is compared in order. With a why,
// the archive must be refused and files is not looked at.
struct unpack_case {
	const char *name;
	std::string archive;
	std::vector<expect_file> files; // when it is read
	std::string why = "";           // a part of the reason, when it is refused
};

// This and runs must stay above the tables that use them: objects in one source file are
// initialized in the order they are defined.
const std::string text = "Apply this patch only to an unheadered ROM.\n";
const std::string runs = std::string(300000, 'a') + std::string(70000, 'b') + text; // distances past 32 KiB

// In the bomb's row each of the five files claims 60 MiB, under the 64 MiB at which a single file
// is listed but not read, so it is their sum of 300 MiB that must be refused. In the Info-ZIP rows
// the extra field's length is 5 + 6: a version byte and a 4-byte CRC of the directory's name, then
// the 6 bytes of the UTF-8 name. A literal is split where a hex escape would otherwise take in the
// letter after it, as in "\x83" "b".
const unpack_case cases[] = {
	// methods and what is left out
	{"stored and deflated, byte for byte", zip_of({{"readme.txt", text}, {"big.txt", runs, 8}, {"empty.txt", "", 8}}),
	 {{"readme.txt", text, ""}, {"big.txt", runs, ""}, {"empty.txt", "", ""}}},
	{"folders and a Mac's forks left out",
	 zip_of({{"docs/", ""}, {"docs/a.txt", text}, {"__MACOSX/docs/._a.txt", "fork"}, {"docs/._a.txt", "fork"}}),
	 {{"docs/a.txt", text, ""}}},
	{"encrypted: listed, not read", zip_of({{"p.ips", "PATCH", 0, 1}}), {{"p.ips", "", "encrypted"}}},
	{"a method not read: listed, named", zip_of({{"p.ips", "PATCH", 14}}), {{"p.ips", "", "LZMA"}}},
	{"past 64 MiB: listed, not read", zip_of({{"movie.avi", "x", 0, 0, int64_t(65) << 20}, {"a.txt", text}}),
	 {{"movie.avi", "", "larger than 64 MiB"}, {"a.txt", text, ""}}},
	{"an empty zip", zip_of({}), {}},
	{"begun with PK00, its places counted after it", "PK00" + zip_of({{"a.txt", text, 8}}), {{"a.txt", text, ""}}},

	// names
	{"UTF-8, flagged", zip_of({{"\xc3\x9c" "ber.txt", "x", 0, 0x800}}), {{"\xc3\x9c" "ber.txt", "x", ""}}},
	{"UTF-8, not flagged", zip_of({{"\xe3\x83\x91\xe3\x83\x83\xe3\x83\x81.ips", "x"}}),
	 {{"\xe3\x83\x91\xe3\x83\x83\xe3\x83\x81.ips", "x", ""}}},
	// (bytes that pair up as Shift-JIS are read as that, as the page reads them)
	{"code page 437", zip_of({{"caf\x82 \x94.txt", "x"}}), {{"caf\xc3\xa9 \xc3\xb6.txt", "x", ""}}},
	{"Shift-JIS", zip_of({{"\x83p\x83" "b\x83`/readme.txt", "x"}, {"\x81\xac/a.txt", "x"}}),
	 {{"\xe3\x83\x91\xe3\x83\x83\xe3\x83\x81/readme.txt", "x", ""}, {"\xe3\x80\x93/a.txt", "x", ""}}},
	{"a Shift-JIS pair with no character: code page 437", zip_of({{"\x85\x40.txt", "x"}}),
	 {{"\xc3\xa0@.txt", "x", ""}}},
	{"Info-ZIP's UTF-8 name of the same name",
	 zip_of({{"\x81.txt", "x", 0, 0,  -1,
	          le16(0x7075) + le16(5 + 6) + "\x01" + le32(uint32_t(crc32(0, (const Bytef *)"\x81.txt", 5))) + "\xc3\xbc.txt"}}),
	 {{"\xc3\xbc.txt", "x", ""}}},
	{"Info-ZIP's UTF-8 name of another name is not used",
	 zip_of({{"\x81.txt", "x", 0, 0, -1, le16(0x7075) + le16(5 + 6) + "\x01" + le32(1) + "zz.txt"}}),
	 {{"\xc3\xbc.txt", "x", ""}}},
	{"backslashes are folders", zip_of({{"docs\\readme.txt", "x"}}), {{"docs/readme.txt", "x", ""}}},

	// refused whole
	{"not an archive", "hello", {}, "not a zip, 7z or rar archive"},
	{"cut short", zip_of({{"a.txt", text}}).substr(0, 40), {}, "no central directory"},
	{"a bomb, by its stated sizes, before any is inflated",
	 zip_of({packed("a", "x", 60 << 20), packed("b", "x", 60 << 20), packed("c", "x", 60 << 20),
	         packed("d", "x", 60 << 20), packed("e", "x", 60 << 20)}),
	 {}, "would unpack to 300 MiB, more than the 256 MiB"},
	{"deflated, holding more than it says", zip_of({packed("big.txt", runs, 1000)}), {},
	 "big.txt holds more than the archive says (1,000 bytes)"},
	{"stored, holding more than it says", zip_of({{"a.txt", text, 0, 0, 10}}), {}, "a.txt holds more than"},
	{"holding less than it says", zip_of({packed("a.txt", text, 1000)}), {}, "a.txt is damaged"},
	{"4,097 files", many(4097), {}, "more than 4,096 files"},
	{"a directory said to be past the end", directory_at(zip_of({{"a.txt", text}}), 0xFFFFFF00), {},
	 "its central directory lies past its end"},
	{"a directory said to be in the data", directory_at(zip_of({{"a.txt", text}}), 2), {},
	 "a.txt is damaged: its local header is not where the directory says"},
};

TEST(unpack, archives)
{
	for (const unpack_case &c : cases) {
		SCOPED_TRACE(c.name);
		got g = unpack_string(c.archive);
		EXPECT_EQ(g.ok, c.why.empty()) << g.why;
		if (!c.why.empty()) {
			EXPECT_NE(g.why.find(c.why), std::string::npos) << g.why;
			// A reason has to stay on one line, even when it names a file.
			EXPECT_EQ(g.why.find('\n'), std::string::npos);
			continue;
		}
		// The loop below indexes both lists by the same i, so a difference in length has to end
		// the test here. The cases after it are then not run.
		ASSERT_EQ(g.files.size(), c.files.size());
		for (size_t i = 0; i < c.files.size(); i++) {
			EXPECT_EQ(g.files[i].path, c.files[i].path);
			EXPECT_EQ(g.files[i].bytes, bytes_of(c.files[i].bytes)) << g.files[i].path;
			if (c.files[i].unread.empty()) {
				EXPECT_EQ(g.files[i].unread, "");
			} else {
				// Only a part of the reason is compared, so its wording can change around the
				// words that matter. A file listed but not read must also have no bytes, which the
				// line on bytes above checks.
				EXPECT_NE(g.files[i].unread.find(c.files[i].unread), std::string::npos) << g.files[i].unread;
			}
		}
	}
}

TEST(unpack, shift_jis_folders_that_differ_stay_apart)
{
	// 二次 and 上次: a kanji that a decoding had no table for would read as
	// U+3013 like any other, and the two folders as one.
	got g = unpack_string(zip_of({{"\x93\xf1\x8e\x9f/a.txt", "x"}, {"\x8f\xe3\x8e\x9f/a.txt", "x"}}));
	ASSERT_TRUE(g.ok) << g.why;
	ASSERT_EQ(g.files.size(), 2u);
	// The paths share their second kanji and the file's name, so the first kanji alone can keep
	// them apart.
	EXPECT_NE(g.files[0].path, g.files[1].path);
}

TEST(unpack, four_thousand_files_and_folders_read)
{
	// 4,096 is the most that is accepted; the table above has the refusal of one more.
	got g = unpack_string(many(4096));
	EXPECT_TRUE(g.ok) << g.why;
	EXPECT_EQ(g.files.size(), 4096u);
}

TEST(unpack, a_damaged_byte_is_caught_by_its_crc)
{
	std::string z = zip_of({{"a.txt", text}});
	// Index 38 is past the local header's fixed 30 bytes and the 5 of "a.txt", at the fourth byte
	// of the data: the "l" of "Apply" becomes "m". The length stays right, so the CRC is what
	// gives the damage away.
	z[30 + 5 + 3] ^= 1; // a byte of the stored data, after the local header and the name
	got g = unpack_string(z);
	// Damage refuses the whole archive, unlike an encrypted file, which is listed with its reason
	// while the archive is still read.
	EXPECT_FALSE(g.ok);
	EXPECT_NE(g.why.find("a.txt is damaged: its CRC does not match"), std::string::npos) << g.why;
}

TEST(unpack, every_cut_length_is_refused_or_read)
{
	// No cut of a zip is read past its end, and each says why in one line.
	std::string z = zip_of({{"a.txt", text, 8}, {"b/c.txt", runs, 8}});
	// Each length up to 64 is tried, then steps that grow with n (2 at 64, 11 at 640), which keeps
	// the count of runs low. The bound leaves out the whole zip, so at least the last byte of the
	// end record is missing each time.
	for (size_t n = 0; n < z.size(); n += 1 + n / 64) {
		got g = unpack_string(z.substr(0, n));
		EXPECT_FALSE(g.ok) << n;
		EXPECT_FALSE(g.why.empty()) << n;
	}
}

TEST(unpack, formats_by_their_first_bytes)
{
	struct row {
		const char *name, *head;
		// The length is given beside the bytes because some heads hold a zero byte, as rar's do,
		// where a C string would end.
		size_t n;
		packing f;
	} rows[] = {
		{"zip", "PK\x03\x04", 4, pack_zip},
		{"an empty zip", "PK\x05\x06", 4, pack_zip},
		{"a zip begun as one that could be split", "PK00PK\x03\x04", 8, pack_zip},
		{"7z", "7z\xBC\xAF\x27\x1C", 6, pack_7z},
		{"rar 4", "Rar!\x1A\x07\x00", 7, pack_rar},
		{"rar 5", "Rar!\x1A\x07\x01\x00", 8, pack_rar},
		{"a patch", "PATCH", 5, pack_none},
		{"a docx is a zip", "PK\x03\x04\x14\x00", 6, pack_zip},
	};
	for (const row &r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(packing_of(reinterpret_cast<const unsigned char *>(r.head), r.n), r.f);
	}
	// Zip must be readable in every build. For rar the test below asks unpack_reads() first, since
	// that depends on the build.
	EXPECT_TRUE(unpack_reads(pack_zip));
}

// --- rar, through libarchive ------------------------------------------------

// A file of libarchive's tests, uudecoded: "begin", lines of a length
// character and four characters for each three bytes, "end".
std::string uudecoded(const std::string &path)
{
	std::string in, out, line;
	FILE *fp = fopen(path.c_str(), "rb");
	if (!fp)
		return out;
	for (int c; (c = fgetc(fp)) != EOF;)
		in += char(c);
	fclose(fp);
	// Skips the "begin" line. Without a newline, npos + 1 wraps to 0 and decoding starts at the
	// first byte.
	size_t at = in.find('\n') + 1;
	while (at < in.size()) {
		size_t end = in.find('\n', at);
		line = in.substr(at, end - at);
		// A last line with no newline gives npos: substr() above then stops at the end of the
		// text, and this ends the loop.
		at = end == std::string::npos ? in.size() : end + 1;
		if (line == "end" || line.empty())
			break;
		// The first character holds the count of bytes, 32 added to it: "M" (77) is 45. The mask
		// makes a backquote (96) count as 0, as a space does.
		size_t n = (line[0] - 32) & 63;
		std::string bytes;
		for (size_t i = 1; i < line.size() && bytes.size() < n; i += 4) {
			uint32_t v = 0;
			// Each character carries 6 bits. "0V%T" gives 16, 54, 5 and 52, which join to
			// 0x436174, the bytes of "Cat". Characters missing at the end of a line count as zero
			// bits, as the spaces they may have been would.
			for (size_t k = 0; k < 4; k++)
				v = v << 6 | ((i + k < line.size() ? line[i + k] - 32 : 0) & 63);
			bytes += char(v >> 16), bytes += char(v >> 8 & 0xFF), bytes += char(v & 0xFF);
		}
		// Groups decode to three bytes at a time, so the last one can run over: for a count of 4,
		// six bytes are decoded and two dropped.
		out += bytes.substr(0, n);
	}
	return out;
}

// The data of libarchive's rar 5 tests: little-endian words k*k - 3k + 1 + magic.
std::string generated(int magic, size_t size)
{
	std::string s;
	for (size_t i = 0; i < size / 4; i++) {
		// k counts from 1, and values below zero become 0. With magic 0 the words begin 0, 0, 1,
		// 5, since k of 1 and 2 both give -1; with magic 1 they begin 0, 0, 2, 6.
		int64_t k = int64_t(i) + 1, v = std::max<int64_t>(0, k * k - 3 * k + 1 + magic);
		s += le32(uint32_t(v));
	}
	return s;
}

// An empty files list does not mean an empty archive here: it marks the row whose single file is
// checked by a part of its name.
struct rar_case {
	const char *name, *file;
	std::vector<expect_file> files;
};

const rar_case rars[] = {
	{"rar 4, a folder and a link left out", "test_read_format_rar.rar",
	 {{"test.txt", "test text document\r\n", ""}, {"testdir/test.txt", "test text document\r\n", ""}}},
	{"rar 4, a Unicode name", "test_read_format_rar_unicode.rar", {}},
	{"rar 5", "test_read_format_rar5_compressed.rar", {{"test.bin", generated(0, 1200), ""}}},
	{"rar 5, solid", "test_read_format_rar5_multiple_files_solid.rar",
	 {{"test1.bin", generated(1, 4096), ""},
	  {"test2.bin", generated(2, 4096), ""},
	  {"test3.bin", generated(3, 4096), ""},
	  {"test4.bin", generated(4, 4096), ""}}},
};

TEST(unpack, rar)
{
	for (const rar_case &c : rars) {
		SCOPED_TRACE(c.name);
		std::string archive = uudecoded(std::string(LIBARCHIVE_TESTS "/") + c.file + ".uu");
		// Checked before asking whether this build reads rar, so the format must be recognized
		// either way. It also stops a test file that could not be opened, which decodes to an
		// empty string.
		ASSERT_EQ(packing_of(reinterpret_cast<const unsigned char *>(archive.data()), archive.size()), pack_rar);
		got g = unpack_string(archive);
		// A build without a rar reader must still refuse the archive with advice the user can
		// follow, and the comparisons below do not apply to it.
		if (!unpack_reads(pack_rar)) {
			EXPECT_FALSE(g.ok);
			EXPECT_NE(g.why.find("unpack it and give its files"), std::string::npos) << g.why;
			continue;
		}
		ASSERT_TRUE(g.ok) << g.why;
		if (c.files.empty()) {
			// The name is stored as UTF-16 beside a code page's: the
			// Japanese half is there.
			ASSERT_EQ(g.files.size(), 1u);
			EXPECT_NE(g.files[0].path.find("\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88.txt"), std::string::npos)
				<< g.files[0].path;
			continue;
		}
		ASSERT_EQ(g.files.size(), c.files.size());
		for (size_t i = 0; i < c.files.size(); i++) {
			EXPECT_EQ(g.files[i].path, c.files[i].path);
			EXPECT_EQ(g.files[i].bytes, bytes_of(c.files[i].bytes)) << g.files[i].path;
		}
	}
}

// --- Word and OpenDocument readmes ------------------------------------------

const std::string docx_xml =
	"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
	"<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
	"<w:p><w:pPr><w:pStyle w:val=\"Title\"/></w:pPr><w:r><w:t>Read me</w:t></w:r></w:p>"
	"<w:p><w:r><w:t xml:space=\"preserve\">Apply it to a </w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
	"<w:t>headered</w:t></w:r><w:r><w:t xml:space=\"preserve\"> ROM &amp; enjoy &#x2014; </w:t></w:r>"
	"<w:r><w:instrText> HYPERLINK </w:instrText><w:delText>gone</w:delText><w:t>now</w:t><w:tab/><w:t>.</w:t>"
	"</w:r></w:p><w:p/><w:p><w:r><w:t>Line</w:t><w:br/><w:t>two</w:t></w:r></w:p></w:body></w:document>";

// Covers what the text must keep: a span joins its paragraph without a break, text:s with a count
// of 2 gives two spaces, a tab and a line break give their characters, and each heading or
// paragraph ends with an empty line.
const std::string odt_xml =
	"<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content><office:body><office:text>"
	"<text:h text:outline-level=\"1\">Read me</text:h>"
	"<text:p text:style-name=\"P1\">Use a <text:span text:style-name=\"T1\">headerless</text:span> ROM."
	"<text:s text:c=\"2\"/>Then<text:tab/>play<text:line-break/>&lt;ok&gt;</text:p>"
	"<text:list><text:list-item><text:p>Item</text:p></text:list-item></text:list>"
	"</office:text></office:body></office:document-content>";

struct document_case {
	const char *name;
	std::string file;
	bool ok;
	std::string text;
};

// The spreadsheet's row holds the same content.xml text as the .odt row, so its refusal has to
// come from the mimetype member. In the .docx row the field instruction and the deleted text are
// left out, and the empty paragraph adds nothing.
const document_case documents[] = {
	{".docx", zip_of({{"[Content_Types].xml", "<Types/>"}, {"word/document.xml", docx_xml, 8}}), true,
	 "Read me\n\nApply it to a headered ROM & enjoy \xe2\x80\x94 now\t.\n\nLine\ntwo\n\n"},
	{".odt", zip_of({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", odt_xml, 8}}), true,
	 "Read me\n\nUse a headerless ROM.  Then\tplay\n<ok>\n\nItem\n\n"},
	{"a spreadsheet is no readme",
	 zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", odt_xml}}), false, ""},
	{"a zip of a release is no document", zip_of({{"readme.txt", text}}), false, ""},
	{"not a zip", text, false, ""},
};

TEST(unpack, document_text)
{
	for (const document_case &c : documents) {
		SCOPED_TRACE(c.name);
		std::vector<unsigned char> b = bytes_of(c.file);
		std::string t;
		EXPECT_EQ(document_text(b.data(), b.size(), t), c.ok);
		// The text is compared only for a document that was read; what t holds after a refusal is
		// left open.
		if (c.ok) {
			EXPECT_EQ(t, c.text);
		}
	}
}

} // namespace
